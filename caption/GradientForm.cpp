#include "caption/GradientForm.h"

#include "caption/FrameControl.h"
#include "caption/SystemMetrics.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWhatsThis>
#include <QWindow>

using namespace WindowMessage;

namespace {

QPointer<TGradientForm>& MainForm()
{
    static QPointer<TGradientForm> form;
    return form;
}

QColor ToQColor(TColor c)
{
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

constexpr int TextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;

// Draws one line the way the bar's text is drawn: vertically centred, cut
// with an ellipsis at the right edge, "&" underlining the next character.
void DrawLine(QPainter& p, const QRect& r, const QString& text)
{
    if (r.width() <= 0)
        return;
    const QFontMetrics fm(p.font(), p.device());
    p.drawText(r, TextFlags, fm.elidedText(text, Qt::ElideRight, r.width(), Qt::TextShowMnemonic));
}

} // namespace

// Construction: the colour table and the caption font first, so that every
// painting while the stored properties are applied has both; then the class's
// own stored form and the derived form's; then the font again, now that the
// stored border style is in force.
TGradientForm::TGradientForm(const TStoredForm& stored, QWidget* parent) : QWidget(parent, Qt::Window)
{
    FGradientColors = 64;
    FPaintGradient = TGFPaintWhen::gfpAlways;
    BuildColorTable();
    FCaptionFont.reset();
    CreateCaptionFont();

    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("ClientArea"));
    m_client->setAutoFillBackground(true);

    TStoredForm own;
    own.position = QPoint(266, 230);
    own.size = QSize(435, 293);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    own.font = font;
    applyStoredForm(own);
    applyStoredForm(stored);
    CreateCaptionFont();

    const TSystemMetrics& system = TSystemMetrics::instance();
    connect(&system, &TSystemMetrics::colorsChanged, this, [this] { Perform(WM_SYSCOLORCHANGE); });
    connect(&system, &TSystemMetrics::metricsChanged, this,
            [this] { Perform(WM_WININICHANGE, SPI_SETNONCLIENTMETRICS); });
    CreateWnd();
}

TGradientForm::~TGradientForm()
{
    DestroyWnd();
    FCaptionFont.reset();
    if (MainForm() == this)
        MainForm() = nullptr;
}

void TGradientForm::applyStoredForm(const TStoredForm& s)
{
    if (s.font)
        setFont(*s.font);
    if (s.formStyle)
        m_formStyle = *s.formStyle;
    if (s.borderStyle)
        m_borderStyle = *s.borderStyle;
    if (s.borderIcons)
        m_borderIcons = *s.borderIcons;
    applyWindowFlags();
    if (m_formStyle == TFormStyle::fsMDIForm && !m_mdiClient) {
        m_mdiClient = new QMdiArea(m_client);
        m_mdiClient->setObjectName(QStringLiteral("MDIClient"));
    }
    if (s.gradientColors)
        SetGradientColors(*s.gradientColors);
    if (s.paintGradient)
        SetPaintGradient(*s.paintGradient);
    if (s.position)
        move(*s.position);
    if (s.size)
        resize(*s.size);
    if (s.clientSize) {
        const QRect client = clientRect();
        resize(s.clientSize->width() + width() - client.width(), s.clientSize->height() + height() - client.height());
    }
    if (s.screenCenter) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    if (s.caption)
        SetCaption(*s.caption);
    layoutClientArea();
}

void TGradientForm::applyWindowFlags()
{
    Qt::WindowFlags flags = IsToolWindow(m_borderStyle) ? Qt::Tool : Qt::Window;
    flags |= Qt::FramelessWindowHint;
    if (m_formStyle == TFormStyle::fsStayOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    if (windowFlags() != flags) {
        const bool shown = isVisible();
        setWindowFlags(flags);
        if (shown)
            show();
    }
}

void TGradientForm::SetBorderStyle(TBorderStyle style)
{
    if (style == m_borderStyle)
        return;
    m_borderStyle = style;
    applyWindowFlags();
    FrameRequest(); // lays the client area out anew as well
}

void TGradientForm::SetBorderIcons(TBorderIcons icons)
{
    if (icons == m_borderIcons)
        return;
    m_borderIcons = icons;
    FrameRequest();
}

// --- Colour table and caption font -------------------------------------

void TGradientForm::BuildColorTable()
{
    const TSystemMetrics& system = TSystemMetrics::instance();
    BuildColorRow(system.inactiveCaption(), FGradientColors, FColorTable[0]);
    BuildColorRow(system.activeCaption(), FGradientColors, FColorTable[1]);
}

void TGradientForm::CreateCaptionFont()
{
    FCaptionFont.reset();
    const TSystemMetrics& system = TSystemMetrics::instance();
    FCaptionFont = IsToolWindow(m_borderStyle) ? system.smallCaptionFont() : system.captionFont();
}

// --- Property writers ----------------------------------------------------

void TGradientForm::FrameRequest()
{
    ++m_frameRequests;
    layoutClientArea();
    update(QRegion(rect()) - QRegion(m_client->geometry()));
}

void TGradientForm::SetGradientColors(int Value)
{
    if (Value == FGradientColors || Value < 8 || Value > 256)
        return;
    FGradientColors = Value;
    BuildColorTable();
    FrameRequest();
}

void TGradientForm::SetPaintGradient(TGFPaintWhen Value)
{
    if (Value == FPaintGradient)
        return;
    FPaintGradient = Value;
    FrameRequest();
}

void TGradientForm::SetCaption(const QString& Value)
{
    if (Value == FCaption)
        return;
    FCaption = Value;
    // The window manager shows the caption without its mark.
    m_settingSystemTitle = true;
    setWindowTitle(Value.startsWith(u'*') ? Value.mid(1) : Value);
    m_settingSystemTitle = false;
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (m_formStyle == TFormStyle::fsMDIChild && sub && sub->isMaximized()) {
        // The main form's bar shows this caption in its suffix.
        if (TGradientForm* main = ApplicationMainForm())
            main->FrameRequest();
        return;
    }
    RedrawCaption(IsFormActive());
}

// --- Activity and painting -----------------------------------------------

bool TGradientForm::IsFormActive() const
{
    if (m_formStyle == TFormStyle::fsMDIChild) {
        TGradientForm* main = ApplicationMainForm();
        if (!main || !main->isActiveWindow() || !main->m_mdiClient)
            return false;
        const QMdiSubWindow* active = main->m_mdiClient->activeSubWindow();
        return active && active->widget() == this;
    }
    return isActiveWindow();
}

void TGradientForm::RedrawCaption(bool Active)
{
    const QRect bar = GetCaptionRect();
    if (bar.isEmpty() || !isVisible())
        return;
    m_paintActive = Active;
    repaint(bar);
    m_paintActive.reset();
}

QRect TGradientForm::GetCaptionRect() const
{
    return CaptionRect(m_borderStyle, size(), TSystemMetrics::instance().metrics());
}

TCaptionLayout TGradientForm::captionLayout() const
{
    const QRect bar = GetCaptionRect();
    const bool maximized = (windowState() & Qt::WindowMaximized)
        || (qobject_cast<QMdiSubWindow*>(parentWidget()) && parentWidget()->isMaximized());
    return LayoutCaption(m_borderStyle, m_borderIcons, maximized, bar.size(), TSystemMetrics::instance().metrics());
}

QRect TGradientForm::clientRect() const
{
    const TCaptionMetrics m = TSystemMetrics::instance().metrics();
    const QPoint inset = FrameInset(m_borderStyle, m);
    int top = inset.y();
    if (m_borderStyle != TBorderStyle::bsNone)
        top += IsToolWindow(m_borderStyle) ? m.cySmCaption : m.cyCaption;
    return QRect(QPoint(inset.x(), top), QPoint(width() - inset.x() - 1, height() - inset.y() - 1));
}

void TGradientForm::layoutClientArea()
{
    if (!m_client)
        return;
    const QRect client = clientRect();
    m_client->setGeometry(client);
    if (m_mdiClient)
        m_mdiClient->setGeometry(m_client->rect());
    const QPoint inset = FrameInset(m_borderStyle, TSystemMetrics::instance().metrics());
    setMinimumSize(2 * inset.x() + 40, height() - client.height() + 1);
}

void TGradientForm::FillCaptionSolid(QPainter& p, const QRect& R, bool Active) const
{
    const TSystemMetrics& system = TSystemMetrics::instance();
    p.fillRect(R, ToQColor(Active ? system.activeCaption() : system.inactiveCaption()));
}

void TGradientForm::FillCaptionStretched(QPainter& p, const QRect& R, bool Active) const
{
    const int n = FGradientColors;
    QImage row(n, 1, QImage::Format_RGB32);
    const auto& colours = ColorTableRow(Active);
    for (int i = 0; i < n; ++i)
        row.setPixel(i, 0, ToQColor(colours[size_t(i)]).rgb());
    // Every colour becomes a band of about W / N columns, no blending.
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(QRect(0, 0, R.width(), R.height()), row);
    p.restore();
}

void TGradientForm::FillCaptionStrips(QPainter& p, const QRect& R, bool Active) const
{
    const int n = FGradientColors;
    const int w = R.width();
    const int h = R.height();
    const auto& colours = ColorTableRow(Active);
    const double step = KeptQuotient(w, n);
    int left = 0;
    for (int k = 0; k < n; ++k) {
        const int right = RoundHalfEven(step * (k + 1));
        if (right > left)
            p.fillRect(QRect(left, 0, right - left, h), ToQColor(colours[size_t(k)]));
        left = right;
    }
}

void TGradientForm::DrawCaptionIcon(QPainter& p, QRect& R, const TCaptionLayout& layout) const
{
    // The form's icon, which falls back to the application's, else the
    // generic one; copied at the small icon size and drawn at that size.
    QIcon icon = windowIcon();
    if (icon.isNull())
        icon = GenericApplicationIcon();
    const int s = layout.icon.width();
    QPixmap copy = icon.pixmap(QSize(s, s));
    if (copy.size() != QSize(s, s))
        copy = copy.scaled(s, s, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    p.drawPixmap(layout.icon.topLeft(), copy);
    R.setLeft(layout.textLeft);
}

void TGradientForm::DrawCaptionButtons(QPainter& p, QRect& R, const TCaptionLayout& layout) const
{
    for (int i = 0; i < layout.buttonCount; ++i)
        DrawCaptionButton(p, layout.buttons[i].rect, layout.buttons[i].kind, layout.buttons[i].inactive, palette());
    R.setRight(layout.textRight - 1);
}

QString TGradientForm::CaptionText() const
{
    QString text = FCaption;
    if (m_formStyle == TFormStyle::fsMDIForm && m_mdiClient) {
        const QMdiSubWindow* active = m_mdiClient->activeSubWindow();
        if (active && active->isMaximized()) {
            const auto* child = qobject_cast<const TGradientForm*>(active->widget());
            text += QLatin1String(" - [") + (child ? child->Caption() : active->windowTitle()) + u']';
        }
    }
    return text;
}

void TGradientForm::DrawCaptionText(QPainter& p, QRect R) const
{
    QString text = CaptionText();
    R.setLeft(R.left() + 2);
    p.save(); // text colour, background mode and font come back, also on error
    p.setPen(QColor(255, 255, 255));
    p.setBackgroundMode(Qt::TransparentMode);
    if (FCaptionFont)
        p.setFont(*FCaptionFont);
    if (text.startsWith(u'*')) {
        text.remove(0, 1);
        const QFont mark = CaptionMarkFont(R.height());
        // Measured on the form's own canvas.
        const int m = TextWidthInFont(p, QStringLiteral("ZV"), mark);
        DrawLine(p, QRect(QPoint(R.left() + m + 4, R.top()), R.bottomRight()), text);
        p.setPen(QColor(0, 200, 255));
        p.setFont(mark);
        DrawLine(p, QRect(QPoint(R.left() + 1, R.top()), R.bottomRight()), QStringLiteral("ZV"));
    } else if (!text.isEmpty()) {
        DrawLine(p, R, text);
    }
    p.restore();
}

int TextWidthInFont(QPainter& Canvas, const QString& Text, const QFont& Font)
{
    const QFont kept = Canvas.font();
    Canvas.setFont(Font);
    const int width = Canvas.fontMetrics().horizontalAdvance(Text);
    Canvas.setFont(kept);
    return width;
}

QFont CaptionMarkFont(int barHeight)
{
    QFont mark(QStringLiteral("Times New Roman"));
    mark.setPointSize(qMax(1, barHeight - 6));
    mark.setItalic(true);
    mark.setBold(false);
    return mark;
}

QImage TGradientForm::ComposeCaptionBar(bool Active) const
{
    const QRect bar = GetCaptionRect();
    if (bar.isEmpty())
        return QImage();
    QImage image(bar.size(), QImage::Format_RGB32);
    // The painter is ended by its destructor, also when the callback throws.
    QPainter p(&image);
    QRect R(QPoint(0, 0), bar.size());
    const bool gradient = FPaintGradient == TGFPaintWhen::gfpAlways
        || (FPaintGradient == TGFPaintWhen::gfpActive && Active);
    if (!gradient)
        FillCaptionSolid(p, R, Active);
    else if (TSystemMetrics::instance().paletteDisplay())
        FillCaptionStrips(p, R, Active);
    else
        FillCaptionStretched(p, R, Active);
    R.setLeft(R.left() + 1);
    const TCaptionLayout layout = captionLayout();
    if (layout.hasIcon)
        DrawCaptionIcon(p, R, layout);
    DrawCaptionButtons(p, R, layout);
    if (FOnCaptionPaint) {
        p.save();
        p.setFont(FCaptionFont ? *FCaptionFont : QApplication::font());
        // The callback may throw; the painter's state is then dropped with it.
        FOnCaptionPaint(const_cast<TGradientForm&>(*this), p, R);
        p.restore();
    }
    DrawCaptionText(p, R);
    return image;
}

void TGradientForm::PaintCaptionBar(QPainter& painter, bool Active, QRect& BarRect)
{
    BarRect = GetCaptionRect();
    if (BarRect.isEmpty())
        return;
    // Composed off screen and shown in one piece: never a half-drawn bar.
    const QImage bar = ComposeCaptionBar(Active);
    painter.drawImage(BarRect.topLeft(), bar);
    ++m_captionPaints;
    m_lastPaintedActive = Active;
}

void TGradientForm::PaintFrame(QPainter& p) const
{
    // The rest of the non-client area as the window system draws a frame:
    // the face colour with a raised edge.
    const QRect r = rect();
    p.fillRect(r, palette().color(QPalette::Button));
    if (m_borderStyle == TBorderStyle::bsNone)
        return;
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(palette().color(QPalette::Shadow));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(r.bottomLeft() + QPoint(1, -1), r.bottomRight() + QPoint(-1, -1));
    p.drawLine(r.topRight() + QPoint(-1, 1), r.bottomRight() + QPoint(-1, -1));
}

void TGradientForm::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRegion nonClient = QRegion(rect()) - QRegion(m_client->geometry());
    const QRegion update = event->region() & nonClient;
    if (update.isEmpty())
        return;
    // The non-client painting: our bar where the update reaches it, the
    // frame around it by the "system" part, which never paints over the bar.
    painter.setClipRegion(update);
    QRect bar;
    try {
        PaintCaptionBar(painter, m_paintActive.value_or(IsFormActive()), bar);
    } catch (...) {
        // The painting finishes and everything it made is released; the
        // error goes on to the application's error handling afterwards, from
        // the event loop rather than from inside the painting.
        QMetaObject::invokeMethod(
            qApp, [error = std::current_exception()] { std::rethrow_exception(error); }, Qt::QueuedConnection);
        bar = GetCaptionRect();
    }
    painter.setClipRegion(update - QRegion(bar));
    PaintFrame(painter);
}

// --- Messages ------------------------------------------------------------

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
    const int hit = int(Message.LParam & 0xFFFF);
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (hit) {
    case HTLEFT:
    case HTRIGHT: shape = Qt::SizeHorCursor; break;
    case HTTOP:
    case HTBOTTOM: shape = Qt::SizeVerCursor; break;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: shape = Qt::SizeFDiagCursor; break;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: shape = Qt::SizeBDiagCursor; break;
    default:
        Message.Result = 0;
        unsetCursor();
        return;
    }
    setCursor(shape);
    Message.Result = 1;
}

void TGradientForm::WMSetText(TMessage& Message)
{
    const auto* text = reinterpret_cast<const char*>(Message.LParam);
    SetCaption(text ? QString::fromLatin1(text) : QString());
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
    const QByteArray text = FCaption.toLatin1();
    const size_t count = qMin(size - 1, size_t(text.size()));
    std::memcpy(buffer, text.constData(), count);
    buffer[count] = '\0';
    Message.Result = intptr_t(count);
}

void TGradientForm::WMGetTextLength(TMessage& Message)
{
    Message.Result = intptr_t(FCaption.toLatin1().size());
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

int TGradientForm::HitTest(QPoint p) const
{
    if (!rect().contains(p))
        return HTNOWHERE;
    if (m_client->geometry().contains(p))
        return HTCLIENT;
    const TCaptionMetrics m = TSystemMetrics::instance().metrics();
    const QPoint inset = FrameInset(m_borderStyle, m);
    const QRect bar = GetCaptionRect();
    const bool maximized = windowState() & Qt::WindowMaximized;
    if (IsSizeable(m_borderStyle) && !maximized) {
        // The corners reach as far along the edges as the bar is high.
        const int corner = m.cyCaption;
        const bool left = p.x() < inset.x();
        const bool right = p.x() >= width() - inset.x();
        const bool top = p.y() < inset.y();
        const bool bottom = p.y() >= height() - inset.y();
        const bool nearLeft = p.x() < corner;
        const bool nearRight = p.x() >= width() - corner;
        const bool nearTop = p.y() < corner;
        const bool nearBottom = p.y() >= height() - corner;
        if ((top && nearLeft) || (left && nearTop))
            return HTTOPLEFT;
        if ((top && nearRight) || (right && nearTop))
            return HTTOPRIGHT;
        if ((bottom && nearLeft) || (left && nearBottom))
            return HTBOTTOMLEFT;
        if ((bottom && nearRight) || (right && nearBottom))
            return HTBOTTOMRIGHT;
        if (left)
            return HTLEFT;
        if (right)
            return HTRIGHT;
        if (top)
            return HTTOP;
        if (bottom)
            return HTBOTTOM;
    }
    if (bar.contains(p)) {
        const QPoint local = p - bar.topLeft();
        const TCaptionLayout layout = captionLayout();
        for (int i = 0; i < layout.buttonCount; ++i) {
            if (!layout.buttons[i].rect.contains(local))
                continue;
            switch (layout.buttons[i].kind) {
            case TCaptionButton::Close: return HTCLOSE;
            case TCaptionButton::Maximize:
            case TCaptionButton::Restore: return HTMAXBUTTON;
            case TCaptionButton::Minimize: return HTMINBUTTON;
            case TCaptionButton::Help: return HTHELP;
            }
        }
        if (layout.hasIcon && layout.icon.adjusted(-1, -1, 1, 1).contains(local))
            return HTSYSMENU;
        return HTCAPTION;
    }
    return HTBORDER;
}

QWidget* TGradientForm::frameTarget()
{
    // An MDI child moves and sizes its sub-window inside the MDI client.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        return sub;
    return this;
}

void TGradientForm::actOnButton(int hit)
{
    const TCaptionLayout layout = captionLayout();
    for (int i = 0; i < layout.buttonCount; ++i) {
        const TButtonPlace& b = layout.buttons[i];
        if (b.inactive)
            continue; // a greyed button does nothing
        QWidget* target = frameTarget();
        if (hit == HTCLOSE && b.kind == TCaptionButton::Close)
            target->close();
        else if (hit == HTMAXBUTTON && b.kind == TCaptionButton::Maximize)
            target->showMaximized();
        else if (hit == HTMAXBUTTON && b.kind == TCaptionButton::Restore)
            target->showNormal();
        else if (hit == HTMINBUTTON && b.kind == TCaptionButton::Minimize)
            target->showMinimized();
        else if (hit == HTHELP && b.kind == TCaptionButton::Help)
            QWhatsThis::enterWhatsThisMode();
        else
            continue;
        return;
    }
}

static Qt::Edges EdgesOf(int hit)
{
    switch (hit) {
    case HTLEFT: return Qt::LeftEdge;
    case HTRIGHT: return Qt::RightEdge;
    case HTTOP: return Qt::TopEdge;
    case HTBOTTOM: return Qt::BottomEdge;
    case HTTOPLEFT: return Qt::TopEdge | Qt::LeftEdge;
    case HTTOPRIGHT: return Qt::TopEdge | Qt::RightEdge;
    case HTBOTTOMLEFT: return Qt::BottomEdge | Qt::LeftEdge;
    case HTBOTTOMRIGHT: return Qt::BottomEdge | Qt::RightEdge;
    default: return {};
    }
}

void TGradientForm::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int hit = HitTest(event->position().toPoint());
    // A press on the frame brings the window forward, as a window manager
    // would; without one, nothing else does.
    frameTarget()->raise();
    activateWindow();
    m_pressedHit = hit;
    m_pressGlobal = event->globalPosition().toPoint();
    m_pressGeometry = frameTarget()->geometry();
    m_manualDrag = false;
    if (hit == HTSYSMENU) {
        QMenu menu(this);
        QWidget* target = frameTarget();
        const bool maximized = target->isMaximized();
        menu.addAction(QStringLiteral("Herstellen"), target, &QWidget::showNormal)->setEnabled(maximized);
        menu.addAction(QStringLiteral("Minimaliseren"), target, &QWidget::showMinimized)
            ->setEnabled(m_borderIcons & biMinimize);
        menu.addAction(QStringLiteral("Maximaliseren"), target, &QWidget::showMaximized)
            ->setEnabled((m_borderIcons & biMaximize) && !maximized);
        menu.addSeparator();
        menu.addAction(QStringLiteral("Sluiten"), target, &QWidget::close);
        m_pressedHit = HTNOWHERE;
        menu.exec(mapToGlobal(GetCaptionRect().bottomLeft()));
        return;
    }
    QWindow* window = windowHandle();
    const bool topLevel = frameTarget() == this && window;
    // A move starts once the pointer has travelled a little, so that the
    // second click of a double click still reaches the bar.
    m_moveArmed = hit == HTCAPTION && !frameTarget()->isMaximized();
    if (const Qt::Edges edges = EdgesOf(hit))
        m_manualDrag = !(topLevel && window->startSystemResize(edges));
}

void TGradientForm::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (!(event->buttons() & Qt::LeftButton)) {
        Perform(WM_SETCURSOR, 0, HitTest(p));
        return;
    }
    const QPoint delta = event->globalPosition().toPoint() - m_pressGlobal;
    if (m_moveArmed && delta.manhattanLength() >= QApplication::startDragDistance()) {
        m_moveArmed = false;
        // Catch up with the pointer, then let the window manager move the
        // window where it can; else we go on moving it ourselves.
        frameTarget()->move(m_pressGeometry.topLeft() + delta);
        QWindow* window = windowHandle();
        m_manualDrag = !(frameTarget() == this && window && window->startSystemMove());
    }
    if (!m_manualDrag)
        return;
    QWidget* target = frameTarget();
    if (m_pressedHit == HTCAPTION) {
        target->move(m_pressGeometry.topLeft() + delta);
        return;
    }
    const Qt::Edges edges = EdgesOf(m_pressedHit);
    QRect g = m_pressGeometry;
    if (edges & Qt::LeftEdge)
        g.setLeft(qMin(g.left() + delta.x(), g.right() - minimumWidth() + 1));
    if (edges & Qt::RightEdge)
        g.setRight(g.right() + delta.x());
    if (edges & Qt::TopEdge)
        g.setTop(qMin(g.top() + delta.y(), g.bottom() - minimumHeight() + 1));
    if (edges & Qt::BottomEdge)
        g.setBottom(g.bottom() + delta.y());
    target->setGeometry(g.normalized());
}

void TGradientForm::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const int pressed = m_pressedHit;
    m_pressedHit = HTNOWHERE;
    m_manualDrag = false;
    m_moveArmed = false;
    // A caption button acts when released over the button it was pressed on.
    if ((pressed == HTCLOSE || pressed == HTMAXBUTTON || pressed == HTMINBUTTON || pressed == HTHELP)
        && HitTest(event->position().toPoint()) == pressed)
        actOnButton(pressed);
}

void TGradientForm::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int hit = HitTest(event->position().toPoint());
    QWidget* target = frameTarget();
    if (event->button() == Qt::LeftButton && hit == HTCAPTION && (m_borderIcons & biMaximize)
        && IsSizeable(m_borderStyle)) {
        if (target->isMaximized())
            target->showNormal();
        else
            target->showMaximized();
        return;
    }
    if (event->button() == Qt::LeftButton && hit == HTSYSMENU) {
        target->close();
        return;
    }
    mousePressEvent(event);
}

// --- MDI ---------------------------------------------------------------------

void TGradientForm::CreateWnd()
{
    if (m_formStyle != TFormStyle::fsMDIForm || !m_mdiClient || m_mdiWatched)
        return;
    m_mdiClient->installEventFilter(this);
    m_mdiClient->viewport()->installEventFilter(this);
    connect(m_mdiClient, &QMdiArea::subWindowActivated, this, [this] {
        RedrawCaption(IsFormActive());
        // The child that lost activation and the one that gained it.
        for (QMdiSubWindow* sub : m_mdiClient->subWindowList())
            if (auto* child = qobject_cast<TGradientForm*>(sub->widget()))
                child->RedrawCaption(child->IsFormActive());
    });
    m_mdiWatched = true;
}

void TGradientForm::DestroyWnd()
{
    if (!m_mdiWatched)
        return;
    m_mdiClient->removeEventFilter(this);
    m_mdiClient->viewport()->removeEventFilter(this);
    disconnect(m_mdiClient, nullptr, this, nullptr);
    for (QMdiSubWindow* sub : m_mdiClient->subWindowList())
        sub->removeEventFilter(this);
    m_mdiWatched = false;
}

QMdiSubWindow* TGradientForm::addMDIChild(TGradientForm* child)
{
    if (!m_mdiClient)
        return nullptr;
    // The child draws its own bar, so its sub-window has none.
    const QSize size = child->size();
    QMdiSubWindow* sub = m_mdiClient->addSubWindow(child, Qt::SubWindow | Qt::FramelessWindowHint);
    sub->resize(size); // the child's own size, not what its content would ask for
    sub->installEventFilter(this);
    return sub;
}

bool TGradientForm::eventFilter(QObject* watched, QEvent* event)
{
    if (m_mdiWatched)
        MDIClientWndProc(watched, event);
    return QWidget::eventFilter(watched, event);
}

void TGradientForm::MDIClientWndProc(QObject* watched, QEvent* event)
{
    // The client handles the change first; the bar is repainted after it.
    switch (event->type()) {
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
    case QEvent::WindowStateChange:
    case QEvent::WindowTitleChange:
        if (watched == m_mdiClient || watched == m_mdiClient->viewport()
            || qobject_cast<QMdiSubWindow*>(watched))
            QMetaObject::invokeMethod(this, [this] { RedrawCaption(IsFormActive()); }, Qt::QueuedConnection);
        break;
    default:
        break;
    }
}

void TGradientForm::SetApplicationMainForm(TGradientForm* form)
{
    MainForm() = form;
}

TGradientForm* TGradientForm::ApplicationMainForm()
{
    return MainForm();
}
