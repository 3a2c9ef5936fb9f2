/*
 * Supplies the application's icons, a drawn cursor and a style that swaps in one of those icons.
 * Glyph and ZavikIcon wrap an SVG resource in an icon engine, which renders nothing until a pixmap
 * is requested and then keeps the result per size and look. The style sends requests for the
 * toolbar extension button through Glyph and leaves other standard icons to its base style.
 */
#include "ui/Glyphs.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>
#include <memory>

namespace {

const char* FileOf(TGlyph glyph)
{
    switch (glyph) {
    case TGlyph::Open: return "open";
    case TGlyph::New: return "new";
    case TGlyph::SaveBitmap: return "save-bitmap";
    case TGlyph::SaveCoordinates: return "save-coordinates";
    case TGlyph::SelectAll: return "select-all";
    case TGlyph::Copy: return "copy";
    case TGlyph::Undo: return "undo";
    case TGlyph::Clear: return "clear";
    case TGlyph::Info: return "info";
    case TGlyph::EdgeRelative: return "edge-relative";
    case TGlyph::Cross: return "cross";
    case TGlyph::Line: return "line";
    case TGlyph::EditPoints: return "edit-points";
    case TGlyph::FollowEdge: return "follow-edge";
    case TGlyph::Cutout: return "cutout";
    case TGlyph::NewOutline: return "new-outline";
    case TGlyph::RemoveOutline: return "remove-outline";
    case TGlyph::RenameOutline: return "rename-outline";
    case TGlyph::Hole: return "hole";
    case TGlyph::CloseOutline: return "close-outline";
    case TGlyph::OpenWork: return "open-work";
    case TGlyph::SaveWork: return "save-work";
    case TGlyph::ZoomIn: return "zoom-in";
    case TGlyph::ZoomOut: return "zoom-out";
    case TGlyph::ZoomFit: return "zoom-fit";
    case TGlyph::Eye: return "eye";
    case TGlyph::EyeClosed: return "eye-closed";
    case TGlyph::OpenFolder: return "open-folder";
    case TGlyph::NextPicture: return "next-picture";
    case TGlyph::PreviousPicture: return "previous-picture";
    case TGlyph::PictureDone: return "picture-done";
    case TGlyph::Ok: return "ok";
    case TGlyph::More: return "more";
    }
    // Reached only by a value that no case lists; the switch has no default, so compilers can warn
    // about an enumerator left out.
    return "info";
}

// An icon drawn from an SVG resource at whatever size is asked for, when it
// is asked for: sharp on any screen, and nothing rendered that is never
// shown (start-up pays for the 16-pixel glyphs only). Needs no icon engine
// plugin at run time.
class TSvgIconEngine : public QIconEngine {
public:
    explicit TSvgIconEngine(QString resource, QSize designSize)
        : m_resource(std::move(resource)), m_designSize(designSize)
    {
    }

    // The copy shares neither renderer nor cache: it starts empty and renders again from the same
    // resource.
    QIconEngine* clone() const override { return new TSvgIconEngine(m_resource, m_designSize); }
    QString key() const override { return QStringLiteral("TSvgIconEngine"); }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        return m_designSize.scaled(size, Qt::KeepAspectRatio);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {m_designSize, m_designSize * 2, m_designSize * 4};
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        const QSize side = m_designSize.scaled(size, Qt::KeepAspectRatio);
        // Width fills the upper 32 bits, height sits above the lowest bit, and that bit marks the
        // disabled look. A 16 by 16 pixmap has 32 in its lower half when normal and 33 when
        // disabled. Active and selected icons share the normal entry.
        const quint64 key = quint64(side.width()) << 32 | quint64(side.height()) << 1 | (mode == QIcon::Disabled);
        if (const auto cached = m_cache.constFind(key); cached != m_cache.constEnd())
            return *cached;
        QPixmap rendered(side);
        rendered.fill(Qt::transparent);
        if (!m_renderer)
            m_renderer = std::make_unique<QSvgRenderer>(m_resource);
        QPainter painter(&rendered);
        m_renderer->render(&painter);
        // Painting has to end before the disabled branch replaces the pixmap being painted on.
        painter.end();
        if (mode == QIcon::Disabled) {
            QStyleOption option;
            option.palette = QApplication::palette();
            rendered = QApplication::style()->generatedIconPixmap(QIcon::Disabled, rendered, &option);
        }
        m_cache.insert(key, rendered);
        return rendered;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // Renders in device pixels, then marks the pixmap with the ratio so that it covers the
        // logical rectangle: 16 by 16 at ratio 2 is rendered at 32 by 32 and still drawn 16 wide.
        // The ratio is set on a local copy, so the cached pixmap keeps its own.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap shown = pixmap(rect.size() * ratio, mode, state);
        shown.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect.topLeft(), shown);
    }

private:
    QString m_resource;
    QSize m_designSize;
    std::unique_ptr<QSvgRenderer> m_renderer;
    QHash<quint64, QPixmap> m_cache;
};

QIcon SvgIcon(const QString& resource, QSize designSize)
{
    return QIcon(new TSvgIconEngine(resource, designSize));
}

} // namespace

QIcon Glyph(TGlyph glyph)
{
    const QString resource = QStringLiteral(":/glyphs/%1.svg").arg(QLatin1String(FileOf(glyph)));
    // Both design sizes are square, so the 17 changes only the sizes the icon reports (17, 34,
    // 68), not the shape it is rendered in.
    return SvgIcon(resource, glyph == TGlyph::SelectAll ? QSize(17, 17) : QSize(16, 16));
}

QIcon ZavikIcon()
{
    return SvgIcon(QStringLiteral(":/glyphs/zavik.svg"), QSize(32, 32));
}

QCursor InsertPointCursor()
{
    // Drawn, not read from a file: a thin cross in white-edged black, and a
    // plus below right of it that says "a point goes here".
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // Both white bars go down before the black ones; otherwise the second white bar would cut
    // through the first black one. With centre 10, arm 8 and thickness 1, black runs from 2 to 18
    // and white from 1 to 19, leaving a one-pixel edge all round.
    const auto cross = [&](QPoint c, int arm, int thick) {
        painter.fillRect(QRect(c.x() - arm - 1, c.y() - thick / 2 - 1, 2 * arm + 3, thick + 2), Qt::white);
        painter.fillRect(QRect(c.x() - thick / 2 - 1, c.y() - arm - 1, thick + 2, 2 * arm + 3), Qt::white);
        painter.fillRect(QRect(c.x() - arm, c.y() - thick / 2, 2 * arm + 1, thick), Qt::black);
        painter.fillRect(QRect(c.x() - thick / 2, c.y() - arm, thick, 2 * arm + 1), Qt::black);
    };
    cross(QPoint(10, 10), 8, 1);
    cross(QPoint(23, 23), 4, 2);
    painter.end();
    // The hot spot is the centre of the large cross, so a click lands where its arms meet.
    return QCursor(pixmap, 10, 10);
}

namespace {

class TZavikStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override
    {
        if (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton)
            return Glyph(TGlyph::More);
        return QProxyStyle::standardIcon(icon, option, widget);
    }
};

} // namespace

// The proxy style takes ownership of the base, so the caller must not delete it separately; the
// returned style belongs to the caller until handed on.
QStyle* ZavikStyle(QStyle* base)
{
    return new TZavikStyle(base);
}
