// TGradientForm's window messages: Perform and the WM handlers, and the Qt
// events routed to them.
#include "caption/GradientForm.h"

#include "caption/FrameZones.h"

#include <QMdiSubWindow>
#include <QEvent>
#include <QPainter>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTimer>
#include <cstring>

using namespace WindowMessage;

namespace {

// The text messages carry one byte a character in the Windows code page
// 1252, which holds "€" and the curly quotes as well as every Latin-1
// letter. Where Qt was built without ICU and cannot convert to it, Latin-1
// is used, and characters beyond it become "?".
QStringEncoder& Encoder()
{
    static QStringEncoder encoder = [] {
        QStringEncoder windows1252("windows-1252");
        return windows1252.isValid() ? std::move(windows1252) : QStringEncoder(QStringConverter::Latin1);
    }();
    return encoder;
}

QStringDecoder& Decoder()
{
    static QStringDecoder decoder = [] {
        QStringDecoder windows1252("windows-1252");
        return windows1252.isValid() ? std::move(windows1252) : QStringDecoder(QStringConverter::Latin1);
    }();
    return decoder;
}

} // namespace

QByteArray TGradientForm::CaptionBytes(const QString& caption)
{
    QByteArray bytes = Encoder()(caption);
    Encoder().resetState();
    // What the code page cannot hold comes out as the substitute control
    // character; the system's convention, and Latin-1's here, is "?".
    if (!caption.contains(QChar(0x1A)))
        bytes.replace('\x1a', '?');
    return bytes;
}

QString TGradientForm::CaptionFromBytes(const QByteArray& bytes)
{
    QString text = Decoder()(bytes);
    Decoder().resetState();
    return text;
}

bool TGradientForm::CaptionCodePageIsWindows1252()
{
    return QStringEncoder("windows-1252").isValid();
}

intptr_t TGradientForm::Perform(uint32_t Msg, uintptr_t WParam, intptr_t LParam)
{
    TMessage m{Msg, WParam, LParam, 0};
    switch (Msg) {
    case WM_NCACTIVATE: WMNCActivate(m); break;
    case WM_NCPAINT: WMNCPaint(m); break;
    case WM_SYSCOLORCHANGE: WMSysColorChange(m); break;
    case WM_SIZE: WMSize(m); break;
    case WM_SETCURSOR: WMSetCursor(m); break;
    case WM_SETTEXT: WMSetText(m); break;
    case WM_GETTEXT: WMGetText(m); break;
    case WM_GETTEXTLENGTH: WMGetTextLength(m); break;
    case WM_WININICHANGE: WMWinIniChange(m); break;
    default: break;
    }
    return m.Result;
}

void TGradientForm::WMNCActivate(TMessage& Message)
{
    RedrawCaption(Message.WParam != 0);
    Message.Result = 1;
}

void TGradientForm::WMNCPaint(TMessage& Message)
{
    // wParam 1 stands for the whole window; our region is the non-client area.
    repaint(QRegion(rect()) - QRegion(m_client->geometry()));
    Message.Result = 0;
}

void TGradientForm::WMSysColorChange(TMessage& Message)
{
    BuildColorTable();
    update();
    Message.Result = 0;
}

void TGradientForm::WMSize(TMessage& Message)
{
    layoutClientArea();
    if (Message.WParam == SIZE_RESTORED || Message.WParam == SIZE_MAXIMIZED)
        RedrawCaption(IsFormActive());
    Message.Result = 0;
}

void TGradientForm::WMSetCursor(TMessage& Message)
{
    // Over a sizing zone the form sets the zone's cursor itself; elsewhere
    // the inherited handling runs.
    const TFrameZone* zone = ZoneOfCode(int(Message.LParam & 0xFFFF));
    if (!zone) {
        Message.Result = 0;
        unsetCursor();
        return;
    }
    setCursor(zone->cursor);
    Message.Result = 1;
}

void TGradientForm::WMSetText(TMessage& Message)
{
    const auto* text = reinterpret_cast<const char*>(Message.LParam);
    SetCaption(text ? CaptionFromBytes(QByteArray(text)) : QString());
    Message.Result = 1;
}

void TGradientForm::WMGetText(TMessage& Message)
{
    const size_t size = Message.WParam;
    auto* buffer = reinterpret_cast<char*>(Message.LParam);
    if (size == 0 || !buffer) {
        Message.Result = 0;
        return;
    }
    const QByteArray text = CaptionBytes(FCaption);
    const size_t count = qMin(size - 1, size_t(text.size()));
    std::memcpy(buffer, text.constData(), count);
    buffer[count] = '\0';
    Message.Result = intptr_t(count);
}

void TGradientForm::WMGetTextLength(TMessage& Message)
{
    Message.Result = intptr_t(CaptionBytes(FCaption).size());
}

void TGradientForm::WMWinIniChange(TMessage& Message)
{
    if (Message.WParam == SPI_SETNONCLIENTMETRICS)
        CreateCaptionFont();
    layoutClientArea();
    update();
    Message.Result = 0;
}

// --- Qt events routed to the handlers --------------------------------------

bool TGradientForm::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate: {
        const bool handled = QWidget::event(event);
        // An MDI child hears of its frame's activation too; its own bar is
        // active only while it is the frame's active child.
        const bool active = m_formStyle == TFormStyle::fsMDIChild ? IsFormActive()
                                                                    : event->type() == QEvent::WindowActivate;
        Perform(WM_NCACTIVATE, active ? 1 : 0);
        return handled;
    }
    case QEvent::WindowTitleChange:
        // A title set through Qt is a caption like any other.
        if (!m_settingSystemTitle)
            SetCaption(windowTitle());
        return QWidget::event(event);
    case QEvent::ApplicationPaletteChange:
    case QEvent::PaletteChange:
        Perform(WM_SYSCOLORCHANGE);
        return QWidget::event(event);
    case QEvent::ApplicationFontChange:
        Perform(WM_WININICHANGE, SPI_SETNONCLIENTMETRICS);
        return QWidget::event(event);
    default:
        return QWidget::event(event);
    }
}

void TGradientForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutClientArea();
    repaintFrameAfterResize();
}

void TGradientForm::repaintFrameAfterResize()
{
    // Qt paints the whole window with the resize, but a window manager may
    // still be settling the size (restoring from maximised under openbox,
    // say), and what lands on the screen then lacks the right and bottom
    // frame and the buttons. Painting frame and bar again once the events of
    // the change are through puts them there; one repaint for a burst of
    // size changes, as a drag brings.
    if (m_frameRepaintQueued)
        return;
    m_frameRepaintQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_frameRepaintQueued = false;
        if (isVisible())
            repaint(QRegion(rect()) - QRegion(m_client->geometry()));
    });
}

void TGradientForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        const Qt::WindowStates state = windowState();
        Perform(WM_SIZE, (state & Qt::WindowMinimized) ? SIZE_MINIMIZED
                             : (state & Qt::WindowMaximized) ? SIZE_MAXIMIZED
                                                             : SIZE_RESTORED);
    }
}
