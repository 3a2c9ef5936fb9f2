#pragma once

#include "caption/CaptionBar.h"
#include "caption/CaptionMath.h"
#include "caption/FrameZones.h"

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class QMdiArea;
class QMdiSubWindow;

enum class TGFPaintWhen : uint8_t { gfpAlways, gfpActive, gfpNever };
enum class TFormStyle : uint8_t { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };

class TGradientForm;
// Draws on the composed bar before the text: the form, a painter on the bar
// with the caption font, and the text area, which the callback may change.
using TGFOnCaptionPaint = std::function<void(TGradientForm& Sender, QPainter& Canvas, QRect& R)>;

// A window message as the form's handlers take it; the answer goes in Result.
struct TMessage {
    uint32_t Msg = 0;
    uintptr_t WParam = 0;
    intptr_t LParam = 0;
    intptr_t Result = 0;
};

namespace WindowMessage {
inline constexpr uint32_t WM_SIZE = 0x0005;
inline constexpr uint32_t WM_SETTEXT = 0x000C;
inline constexpr uint32_t WM_GETTEXT = 0x000D;
inline constexpr uint32_t WM_GETTEXTLENGTH = 0x000E;
inline constexpr uint32_t WM_SYSCOLORCHANGE = 0x0015;
inline constexpr uint32_t WM_WININICHANGE = 0x001A;
inline constexpr uint32_t WM_SETCURSOR = 0x0020;
inline constexpr uint32_t WM_NCPAINT = 0x0085;
inline constexpr uint32_t WM_NCACTIVATE = 0x0086;
inline constexpr uintptr_t SPI_SETNONCLIENTMETRICS = 0x2A;
inline constexpr uintptr_t SIZE_RESTORED = 0;
inline constexpr uintptr_t SIZE_MINIMIZED = 1;
inline constexpr uintptr_t SIZE_MAXIMIZED = 2;
inline constexpr uintptr_t SIZE_MAXSHOW = 3;
inline constexpr uintptr_t SIZE_MAXHIDE = 4;
} // namespace WindowMessage


// What a form's stored properties say; the class's own come first, then
// those of the derived form.
struct TStoredForm {
    std::optional<QString> caption;
    std::optional<TBorderStyle> borderStyle;
    std::optional<TBorderIcons> borderIcons;
    std::optional<TFormStyle> formStyle;
    std::optional<int> gradientColors;
    std::optional<TGFPaintWhen> paintGradient;
    std::optional<QPoint> position;
    std::optional<QSize> size;
    std::optional<QSize> clientSize;
    bool screenCenter = false;
    std::optional<QFont> font;
};

// A frameless top-level window that draws its own non-client area: a frame
// of its border style and a caption bar filled with a gradient from black to
// the caption colour, with the small icon, the caption buttons, the caption
// text and, for a caption that begins with "*", the mark "ZV" in front of
// it. The bar does what a title bar does: its buttons act, dragging it moves
// the window, a double click maximises or restores, and the borders resize.
// Derived forms put their content in clientArea().
class TGradientForm : public QWidget {
    Q_OBJECT
public:
    explicit TGradientForm(const TStoredForm& stored = {}, QWidget* parent = nullptr);
    ~TGradientForm() override;

    // Properties.
    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& Value);
    int GradientColors() const { return FGradientColors; }
    void SetGradientColors(int Value);
    TGFPaintWhen PaintGradient() const { return FPaintGradient; }
    void SetPaintGradient(TGFPaintWhen Value);
    const TGFOnCaptionPaint& OnCaptionPaint() const { return FOnCaptionPaint; }
    void SetOnCaptionPaint(TGFOnCaptionPaint callback) { FOnCaptionPaint = std::move(callback); }

    TBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle style);
    TBorderIcons BorderIcons() const { return m_borderIcons; }
    void SetBorderIcons(TBorderIcons icons);
    TFormStyle FormStyle() const { return m_formStyle; }

    // Where a derived form's content goes: the window less frame and bar.
    QWidget* clientArea() const { return m_client; }
    // The MDI client of an MDI main form (fsMDIForm), else null.
    QMdiArea* mdiClient() const { return m_mdiClient; }
    // Shows an fsMDIChild form inside this MDI main form.
    QMdiSubWindow* addMDIChild(TGradientForm* child);

    // The window's messages, answered as the handlers below say.
    intptr_t Perform(uint32_t Msg, uintptr_t WParam = 0, intptr_t LParam = 0);
    void WMNCActivate(TMessage& Message);
    void WMNCPaint(TMessage& Message);
    void WMSysColorChange(TMessage& Message);
    void WMSize(TMessage& Message);
    void WMSetCursor(TMessage& Message);
    void WMSetText(TMessage& Message);
    void WMGetText(TMessage& Message);
    void WMGetTextLength(TMessage& Message);
    void WMWinIniChange(TMessage& Message);

    // The pieces of the bar, open to tests and benchmarks.
    QRect GetCaptionRect() const;
    QImage ComposeCaptionBar(bool Active) const;
    const std::array<TColor, 256>& ColorTableRow(bool Active) const { return FColorTable[Active ? 1 : 0]; }
    const std::optional<QFont>& CaptionFont() const { return FCaptionFont; }
    bool IsFormActive() const;
    void RedrawCaption(bool Active);
    int HitTest(QPoint windowPosition) const;
    // The text the bar shows, the MDI suffix included.
    QString CaptionText() const;

    // How often the bar was composed and shown, and how often the frame was
    // asked to repaint: tests tell a repaint from none by these.
    int captionPaintCount() const { return m_captionPaints; }
    int frameRequestCount() const { return m_frameRequests; }
    // Whether the bar last shown was painted as active.
    bool lastPaintedActive() const { return m_lastPaintedActive; }

    // The caption as the text messages carry it: one byte a character in
    // the Windows code page 1252 (Latin-1 where Qt cannot convert to it).
    static QByteArray CaptionBytes(const QString& caption);
    static QString CaptionFromBytes(const QByteArray& bytes);
    static bool CaptionCodePageIsWindows1252();

    // The application's main form, as the MDI paths ask for it.
    static void SetApplicationMainForm(TGradientForm* form);
    static TGradientForm* ApplicationMainForm();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildColorTable();
    void CreateCaptionFont();
    void CreateWnd();
    void DestroyWnd();
    void FrameRequest();
    void PaintCaptionBar(QPainter& painter, bool Active, QRect& BarRect);
    void PaintFrame(QPainter& painter) const;
    void applyStoredForm(const TStoredForm& stored);
    void applyWindowFlags();
    void layoutClientArea();
    // Repaints frame and bar once the window system has settled a size change.
    void repaintFrameAfterResize();
    QRect clientRect() const;
    TCaptionLayout captionLayout() const;
    QWidget* frameTarget();
    void actOnButton(int hit);
    void MDIClientWndProc(QObject* watched, QEvent* event);

    std::array<std::array<TColor, 256>, 2> FColorTable{};
    std::optional<QFont> FCaptionFont;
    int FGradientColors = 64;
    TGFPaintWhen FPaintGradient = TGFPaintWhen::gfpAlways;
    QString FCaption;
    TGFOnCaptionPaint FOnCaptionPaint;

    TBorderStyle m_borderStyle = TBorderStyle::bsSizeable;
    TBorderIcons m_borderIcons = biSystemMenu | biMinimize | biMaximize;
    TFormStyle m_formStyle = TFormStyle::fsNormal;
    QWidget* m_client = nullptr;
    QMdiArea* m_mdiClient = nullptr;
    bool m_mdiWatched = false;
    std::optional<bool> m_paintActive; // the flag a message brought, for the next painting
    bool m_settingSystemTitle = false;
    int m_captionPaints = 0;
    int m_frameRequests = 0;
    bool m_frameRepaintQueued = false;
    bool m_lastPaintedActive = false;

    // Pointer interaction with the non-client area.
    int m_pressedHit = HTNOWHERE;
    QPoint m_pressGlobal;
    QRect m_pressGeometry;
    bool m_manualDrag = false;
    bool m_moveArmed = false;
};
