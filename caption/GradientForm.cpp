// TGradientForm: stored properties and construction, the colour table and
// caption font, the property writers, activity, and painting the frame and
// the bar. The bar itself is composed by caption/CaptionBar, the window
// messages are in GradientFormMessages.cpp, the frame's pointer handling in
// GradientFormFrame.cpp, the MDI frame in GradientFormMdi.cpp.
#include "caption/GradientForm.h"

#include "caption/CaptionBar.h"
#include "caption/DesignFaces.h"
#include "caption/FrameControl.h"
#include "caption/SystemMetrics.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

using namespace WindowMessage;

// Construction: the colour table and the caption font first, so that every
// painting while the stored properties are applied has both; then the class's
// own stored form and the derived form's; then the font again, now that the
// stored border style is in force.
TGradientForm::TGradientForm(const TStoredForm& stored, QWidget* parent) : QWidget(parent, Qt::Window)
{
    // GradientColors 64 and PaintGradient gfpAlways are the members' own
    // starting values.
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
    QFont font(InstalledFace(QStringLiteral("MS Sans Serif")));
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
    if (ApplicationMainForm() == this)
        SetApplicationMainForm(nullptr);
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

QImage TGradientForm::ComposeCaptionBar(bool Active) const
{
    const QRect bar = GetCaptionRect();
    if (bar.isEmpty())
        return QImage();
    const TSystemMetrics& system = TSystemMetrics::instance();
    TCaptionBarInput in;
    in.size = bar.size();
    in.layout = captionLayout();
    in.gradient = FPaintGradient == TGFPaintWhen::gfpAlways || (FPaintGradient == TGFPaintWhen::gfpActive && Active);
    in.paletteDisplay = system.paletteDisplay();
    in.colours = &ColorTableRow(Active);
    in.colourCount = FGradientColors;
    in.solid = Active ? system.activeCaption() : system.inactiveCaption();
    // The form's icon, which falls back to the application's, else the
    // generic one.
    in.icon = windowIcon().isNull() ? GenericApplicationIcon() : windowIcon();
    in.palette = palette();
    in.text = CaptionText();
    in.captionFont = FCaptionFont;
    in.defaultFont = QApplication::font();
    if (FOnCaptionPaint) {
        in.onCaptionPaint = [this](QPainter& canvas, QRect& R) {
            FOnCaptionPaint(const_cast<TGradientForm&>(*this), canvas, R);
        };
    }
    return ::ComposeCaptionBar(in);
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
