// Random user actions against a model. A seeded generator drives the real
// window (offscreen) through pointer moves, clicks, presses dragged within
// and beyond the picture (with Ctrl, and with Escape before the release),
// undo and redo, clear, new bitmaps (sizes set and typed), opening BMPs of
// each depth and header form, a JPEG, a damaged file and a missing name, saving the shown
// list and the picture (read back), copying and exporting the comma list in
// every format, the three toggles, origin offsets (typed, out of range, no
// number), zoom by the picker and by Ctrl+wheel (below 100 % too), the view
// fitted (Passend, Ctrl+0), panned with the middle button (its press anchoring
// the band) and with Space held, the pen pickers, the tabs,
// copying and typing into the comma list, the edit mode (its presses, keys
// and the question about typed lists), the trace, the options toolbar
// floated and docked, and several outlines: new, removed, renamed (good and
// refused names), made a hole, closed, chosen in the panel and stepped
// through with Ctrl+PageUp/PageDown, clicks and drags landing on other
// outlines (the toggle too), outlines hidden and shown, and the kept works
// brought back by "Vorig werk terughalen". After every action the window is checked
// against a plain model written from the rules: every outline's name,
// role, closing, points, shared points and both lists, PointIndex, status
// panels 0-6, the origin fields, the outline panel, the kept works, what is enabled,
// ticked and selected, the pickers, the picture's size and, every few
// actions, its pixels against the reference rasteriser.
//
// ZAVIK_MONKEY_SEED (or ZAVIK_MONKEY_SEEDS=FIRST:COUNT) and
// ZAVIK_MONKEY_STEPS choose a run (unset: seeds 1 to 3, 2,000 actions each);
// ZAVIK_MONKEY_REPLAY=FILE replays a saved action list. A failure is shrunk
// to the fewest actions that still fail the same check (delta debugging) and
// written as a replay file; every fixed failure's file stays in tests/monkey/
// and is replayed here. A crash leaves the actions up to it in that file,
// unshrunk: ZAVIK_MONKEY_SHRINK=FILE shrinks them, replaying each try in a
// process of its own (shrinkCrash).
#include "document/BmpFile.h"
#include "document/PictureFile.h"
#include "document/ZavikError.h"
#include "outline/Cutout.h"
#include "registration/CutoutMode.h"
#include "exchange/Interchange.h"
#include "exchange/OutlineExport.h"
#include "outline/OutlineTrace.h"
#include "registration/OutlineDrawing.h"
#include "support/BmpBuilder.h"
#include "support/JpegMaker.h"
#include "support/MainWindowDriver.h"
#include "support/ReferenceLine.h"
#include "support/WindowDriver.h"
#include "ui/Memo.h"
#include "ui/Pickers.h"
#include "ui/QuestionBox.h"
#include "ui/SpinEdit.h"
#include "ui/Toolbar97.h"
#include "ui/TraceDialog.h"
#include "work/PictureSet.h"
#include "work/WorkAutosave.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QProcess>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QInputDialog>
#include <QListWidget>
#include <QDockWidget>
#include <QTimer>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QTabWidget>
#include <QWheelEvent>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <functional>
#include <numeric>
#include <optional>

namespace {

enum class TAct {
    Move, Click, DragOut, Undo, Clear, New, NewTyped, Edge, Line, Cross, OffsetX, OffsetY, Zoom, Wheel, Colour,
    Width, Tab, CopyAll, Type, Open, SaveList, SavePicture, CopyJson, Drag, CtrlDrag, DragCancel, Key, Redo,
    EditMode, OffsetTyped, CopyAs, Export, Dock, Trace, NewOutline, RemoveOutline, Rename, Hole, CloseOutline,
    SelectOutline, StepOutline, Snap, Cutout, Set, Hide, Pan, Fit, Kept
};

struct TActionName {
    TAct act;
    const char* name;
};
constexpr TActionName ActionNames[] = {
    {TAct::Move, "move"},       {TAct::Click, "click"},     {TAct::DragOut, "dragout"}, {TAct::Undo, "undo"},
    {TAct::Clear, "clear"},     {TAct::New, "new"},         {TAct::Edge, "edge"},       {TAct::Line, "line"},
    {TAct::Cross, "cross"},     {TAct::OffsetX, "offx"},    {TAct::OffsetY, "offy"},    {TAct::Zoom, "zoom"},
    {TAct::Wheel, "wheel"},     {TAct::Colour, "colour"},   {TAct::Width, "width"},     {TAct::Tab, "tab"},
    {TAct::CopyAll, "copyall"}, {TAct::Type, "type"},       {TAct::NewTyped, "newtyped"}, {TAct::Open, "open"},
    {TAct::SaveList, "savelist"}, {TAct::SavePicture, "savepicture"}, {TAct::CopyJson, "copyjson"},
    {TAct::Drag, "drag"},       {TAct::CtrlDrag, "ctrldrag"}, {TAct::DragCancel, "dragcancel"},
    {TAct::Key, "key"},         {TAct::Redo, "redo"},       {TAct::EditMode, "edit"},   {TAct::OffsetTyped, "offtyped"},
    {TAct::CopyAs, "copyas"},   {TAct::Export, "export"},   {TAct::Dock, "dock"},
    {TAct::Trace, "trace"},     {TAct::NewOutline, "newoutline"}, {TAct::RemoveOutline, "removeoutline"},
    {TAct::Rename, "rename"},   {TAct::Hole, "hole"},       {TAct::CloseOutline, "close"},
    {TAct::SelectOutline, "selectoutline"}, {TAct::StepOutline, "stepoutline"}, {TAct::Snap, "snap"},
    {TAct::Cutout, "cutout"},   {TAct::Set, "set"},         {TAct::Hide, "hide"},       {TAct::Pan, "pan"},
    {TAct::Fit, "fit"},         {TAct::Kept, "kept"},
};

// The names a rename types: good ones, one Pascal reads as taken in
// another case, ones that are no identifier or a reserved word, ones C or
// the exports use.
const char* const OutlineNames[] = {"Knop", "Sluitknop", "_gat1", "Punten", "PUNTEN2", "Punten3", "2de",
                                    "begin", "", "met spatie", "int", "MaakRegio"};

// One action, as a line of a replay file: its name and up to four numbers
// (positions in overlay pixels, sizes, indexes), or the text typed, or (an
// offset typed) both: four numbers, then the text.
struct TAction {
    TAct act = TAct::Move;
    int a = 0, b = 0, c = 0, d = 0;
    QString text;

    QString line() const
    {
        QString name;
        for (const TActionName& n : ActionNames)
            if (n.act == act)
                name = QLatin1String(n.name);
        if (act == TAct::Type || act == TAct::NewTyped)
            return name + u' ' + text;
        const QString numbers = QStringLiteral("%1 %2 %3 %4 %5").arg(name).arg(a).arg(b).arg(c).arg(d);
        return act == TAct::OffsetTyped ? numbers + u' ' + text : numbers;
    }
    static std::optional<TAction> parse(const QString& line)
    {
        const QString name = line.section(u' ', 0, 0);
        for (const TActionName& n : ActionNames) {
            if (name != QLatin1String(n.name))
                continue;
            TAction action;
            action.act = n.act;
            if (n.act == TAct::Type || n.act == TAct::NewTyped) {
                action.text = line.section(u' ', 1);
                return action;
            }
            if (n.act == TAct::OffsetTyped)
                action.text = line.section(u' ', 5);
            const QStringList numbers = line.section(u' ', 1, 4).split(u' ', Qt::SkipEmptyParts);
            int* fields[] = {&action.a, &action.b, &action.c, &action.d};
            for (qsizetype i = 0; i < numbers.size() && i < 4; ++i)
                *fields[i] = numbers[i].toInt();
            return action;
        }
        return std::nullopt;
    }
};

constexpr int ZoomFactors[] = {1, 2, 3, 4, 6, 8};

// A registered point as the rules keep it: where it is in bitmap pixels,
// the offsets and edge choice its lines were written with, the pen and
// line choice of the segment that ends at it, when that segment was drawn
// (among every outline's), and the number of the points several outlines
// hold as one (0: this outline's alone).
struct TRecord {
    TPoint at;
    int xOffset = 0, yOffset = 0;
    bool edge = false;
    int penWidth = 0, colour = 0;
    bool drawn = false;
    quint64 order = 0, share = 0;
    bool operator==(const TRecord&) const = default;
};

// The segment from a closed outline's last point back to its first.
struct TClosingRecord {
    int penWidth = 0, colour = 0;
    bool drawn = false;
    quint64 order = 0;
};

// One outline: its name, role, closing, points, and its two lists as they
// read (typed text included). `uid` tells outlines apart when they move.
struct TShape {
    explicit TShape(int id = 0) : uid(id) {}
    int uid = 0;
    QString name = QStringLiteral("Punten");
    bool hole = false;
    bool corners = false; // its points lie on pixel corners (a trace's, a cut's)
    std::optional<TClosingRecord> closing;
    QList<TRecord> points;
    QString comma, pairs;
    bool hidden = false; // from the overlay: takes no presses
};

// One edit, to take back or do again: of points (the same point in other
// outlines moving with it), or of the outlines themselves.
struct TEdit {
    enum class Kind { Move, Insert, Remove, AddOutline, RemoveOutline, Rename, Role, Close };
    TEdit(Kind k = Kind::Move, int o = 0, int i = 0, TRecord b = {}, TRecord a = {})
        : kind(k), outline(o), index(i), before(b), after(a)
    {
    }
    Kind kind = Kind::Move;
    int outline = 0, index = 0;
    TRecord before, after;
    struct TAlso {
        int outline, index;
        TRecord before, after;
    };
    QList<TAlso> also;
    TShape shape; // the outline added or removed
    int currentBefore = 0;
    QString nameBefore, nameAfter;
    bool holeAfter = false;
    std::optional<TClosingRecord> closingAfter;
};

// The last action outside the edit mode, for undo's one step back: a click
// or a registration of several points in an outline, or an outline command.
struct TLast {
    enum class Kind { Click, Batch, Outline };
    explicit TLast(Kind k) : kind(k) {}
    Kind kind = Kind::Click;
    int uid = 0;            // the outline registered in
    int count = 0;          // Batch: its points
    int pointIndex = 0;     // Batch: the state before it
    bool noPrevious = true;
    bool closed = false;    // Batch: it closed the outline
    bool created = false;   // it began the outline it went into
    int currentBefore = 0;  // the outline current before that
    TEdit step;             // Outline: the command
};

// A press in the edit mode, until its release.
struct TEditPress {
    QPoint position, grab;
    int index = -1;
    bool dragging = false, inserted = false;
    TRecord start;
    QList<TEdit::TAlso> sharers;                // the same point in other outlines
    std::optional<std::pair<int, int>> landing; // another outline's point it sits on
};

int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The pixel of step s of the line from a to b, as the reference draws it.
TPoint ReferencePixel(TPoint a, TPoint b, long s)
{
    const double dx = double(b.X) - a.X;
    const double dy = double(b.Y) - a.Y;
    if (dx == 0 && dy == 0)
        return a;
    if (std::fabs(dx) >= std::fabs(dy))
        return TPoint{int(a.X + (dx < 0 ? -s : s)), int(a.Y + std::floor(s * dy / std::fabs(dx) + 0.5))};
    return TPoint{int(a.X + std::floor(s * dx / std::fabs(dy) + 0.5)), int(a.Y + (dy < 0 ? -s : s))};
}

// A picture as the program holds one, 24-bit rows, for the trace.
TBitmap BitmapOf(const QImage& image)
{
    TBitmap bitmap = TBitmap::Blank(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            uchar* p = bitmap.image().scanLine(y) + 3 * x;
            const QRgb c = image.pixel(x, y);
            p[0] = uchar(qBlue(c));
            p[1] = uchar(qGreen(c));
            p[2] = uchar(qRed(c));
        }
    return bitmap;
}

// The window as the rules say it must be after each action.
struct TModel {
    QList<TShape> shapes{TShape{1}};
    int current = 0;
    int nextUid = 2;
    quint64 nextOrder = 1, nextShare = 0;
    bool snapping = true;
    int pointIndex = 0;
    bool undoDone = false, noPrevious = true;
    std::optional<TLast> last;
    int width = 200, height = 200, zoomIndex = 0;
    bool edge = false, line = true, cross = true;
    int offsetX = 0, offsetY = 0;
    QString offsetText[2] = {QStringLiteral("0"), QStringLiteral("0")};
    QString labelX = QStringLiteral("Label1"), labelY = QStringLiteral("Label2");
    QString panel0 = QStringLiteral("X : "), panel1 = QStringLiteral("Y : ");
    QPoint lastView; // where the pointer last moved over the picture
    int colour = 0, penWidth = 0;
    bool editing = false;
    int selected = -1;
    QList<TEdit> undoEdits, redoEdits;
    std::optional<TEditPress> press;
    int asked = 0; // questions about typed lists
    // What a run did, for its report: actions while points were edited,
    // edits made (moves, inserts, removals, the outline commands) and edits
    // taken back and redone.
    qint64 whileEditing = 0, edits[8] = {}, undone = 0, redone = 0, traces = 0, traced = 0, snapped = 0, cutouts = 0,
           outlineCommands = 0, joined = 0, broughtBack = 0, fitted = 0;
    int dragDistance = 10;
    QString clipboard;
    QImage base;          // the picture under the lines: white, or the file opened
    QString pictureFile;  // the file opened; empty for a blank bitmap
    QList<QRgb> palette;  // a palette picture's colours; lines take the nearest
    // The folder of pictures: open or not, the picture of it shown last
    // (-1: none yet) and whether it is still shown, each picture's work as
    // it was left (its outlines; none when it had nothing in it), the
    // pictures marked done.
    bool setOpen = false;
    int setIndex = -1;
    bool inSetPicture = false;
    struct TStashed {
        QList<TShape> shapes;
        int current = 0;
    };
    QMap<int, TStashed> setWorks;
    QSet<int> setDone;
    // The works kept for "Vorig werk terughalen", newest first, ten at
    // most: each the work a command replaced, with its picture and the
    // view and choices for the next click; and the name of the work file
    // the window's work is (a set's picture's), which a kept work keeps.
    struct TKeptWork {
        QList<TShape> shapes;
        int current = 0;
        QImage base;
        QString pictureFile;
        QList<QRgb> palette;
        int width = 0, height = 0;
        QString workFile;
        int offsetX = 0, offsetY = 0;
        bool edge = false, cross = true, line = true, snapping = true;
        int colour = 0, penWidth = 0, zoomIndex = 0;
    };
    QList<TKeptWork> kept;
    QString workFile;
    bool hasContent() const
    {
        return std::any_of(shapes.begin(), shapes.end(),
                           [](const TShape& s) { return !s.points.isEmpty() || !s.comma.isEmpty() || !s.pairs.isEmpty(); });
    }
    // The set's picture left: its work as it is now is what it keeps.
    void leaveSetPicture()
    {
        if (!inSetPicture)
            return;
        if (hasContent())
            setWorks[setIndex] = TStashed{shapes, current};
        else
            setWorks.remove(setIndex);
        inSetPicture = false;
    }

    // The zoom: zoomNum view pixels for zoomDen bitmap pixels; below 100 %
    // the picker shows it as its seventh entry.
    int zoomNum = 1, zoomDen = 1;
    // Passend's zoom follows the view's size until another zoom is chosen.
    bool zoomFitted = false;
    QSize fittedArea; // the view's size it was fitted to
    bool reduced() const { return zoomDen > 1; }
    // Status panel 6: "3:1", and below 100 % "1:2" or "1:5,6" (one
    // decimal where the ratio is not whole).
    QString zoomPanel() const
    {
        if (!reduced())
            return QStringLiteral("%1:1").arg(zoomNum);
        const double ratio = double(zoomDen) / zoomNum;
        return QStringLiteral("1:")
            + (std::abs(ratio - std::round(ratio)) < 0.05 ? QString::number(std::lround(ratio))
                                                          : QString::number(ratio, 'f', 1).replace(u'.', u','));
    }

    // The work the window holds, as a command that replaces it keeps it
    // (a work without points or text is not kept).
    TKeptWork snapshot() const
    {
        TKeptWork k{shapes, current, base, pictureFile, palette, width, height, workFile, offsetX, offsetY,
                    edge, cross, line, snapping, colour, penWidth, reduced() ? 0 : zoomIndex};
        for (TShape& s : k.shapes)
            s.hidden = false;
        return k;
    }
    void keep()
    {
        if (!hasContent())
            return;
        kept.prepend(snapshot());
        while (kept.size() > 10)
            kept.removeLast();
    }
    // A row of the chooser up to its time: the picture (with the work file
    // it is), the outlines, the points.
    static QString keptRow(const TKeptWork& k)
    {
        const QString picture = k.pictureFile.isEmpty() ? QStringLiteral("Nieuwe bitmap %1 x %2").arg(k.width).arg(k.height)
                                                        : QFileInfo(k.pictureFile).fileName();
        qsizetype points = 0;
        for (const TShape& s : k.shapes)
            points += s.points.size();
        return QStringLiteral("%1 \u2014 %2 %3, %4 %5")
            .arg(k.workFile.isEmpty() ? picture : QStringLiteral("%1 (%2)").arg(picture, k.workFile))
            .arg(k.shapes.size())
            .arg(k.shapes.size() == 1 ? QStringLiteral("omtrek") : QStringLiteral("omtrekken"))
            .arg(points)
            .arg(points == 1 ? QStringLiteral("punt") : QStringLiteral("punten"));
    }
    // The kept work chosen brought back whole: its outlines (every one
    // shown), its picture, the view and the choices it was kept with; it
    // is no longer kept, and the work it replaces is kept in turn. The
    // set's picture shown stays the set's only when the work is of it.
    void bringBack(int i)
    {
        ++broughtBack;
        const TKeptWork k = kept.takeAt(i);
        const TKeptWork replaced = snapshot();
        const bool content = hasContent();
        const bool stillInSet = inSetPicture && k.pictureFile == pictureFile;
        leaveSetPicture();
        inSetPicture = stillInSet;
        reset();
        shapes = k.shapes;
        switchTo(k.current);
        base = k.base;
        pictureFile = k.pictureFile;
        palette = k.palette;
        width = k.width;
        height = k.height;
        workFile = k.workFile;
        offsetX = k.offsetX;
        offsetY = k.offsetY;
        offsetText[0] = QString::number(offsetX);
        offsetText[1] = QString::number(offsetY);
        edge = k.edge;
        cross = k.cross;
        line = k.line;
        snapping = k.snapping;
        colour = k.colour;
        penWidth = k.penWidth;
        zoomIndex = k.zoomIndex;
        zoomNum = ZoomFactors[zoomIndex];
        zoomDen = 1;
        zoomFitted = false;
        if (content)
            kept.prepend(replaced);
    }
    // Passend: the largest zoom at which the whole picture fits the area:
    // from 100 % on the largest of the picker's factors, below it the
    // largest fraction p/q (p at most 255) for which both sides fit.
    void fit(QSize area)
    {
        ++fitted;
        fitTo(area);
    }
    // The view's size changed: a fitted zoom fits it again (another
    // picture in the same view keeps the zoom).
    void refit(QSize area)
    {
        if (zoomFitted && area != fittedArea)
            fitTo(area);
    }
    void fitTo(QSize area)
    {
        zoomFitted = true;
        fittedArea = area;
        if (width <= area.width() && height <= area.height()) {
            const int most = std::min(area.width() / width, area.height() / height);
            for (int i = 0; i < int(std::size(ZoomFactors)); ++i)
                if (ZoomFactors[i] <= most)
                    zoomIndex = i;
            zoomNum = ZoomFactors[zoomIndex];
            zoomDen = 1;
            return;
        }
        qint64 bestP = 0, bestQ = 1;
        for (qint64 p = 1; p <= 255; ++p) {
            const qint64 q = std::max((p * width + area.width() - 1) / area.width(),
                                      (p * height + area.height() - 1) / area.height());
            if (p * bestQ > bestP * q) {
                bestP = p;
                bestQ = q;
            }
        }
        const qint64 g = std::gcd(bestP, bestQ);
        zoomNum = int(bestP / g);
        zoomDen = int(bestQ / g);
        zoomIndex = 6;
    }
    int coordinate(int view, int offset) const
    {
        // Divided by the zoom, truncating, as the whole factors divide.
        return offset + int(qint64(view) * zoomDen / zoomNum);
    }
    TShape& cur() { return shapes[current]; }
    const TShape& cur() const { return shapes[current]; }
    bool copyEnabled() const { return !cur().pairs.isEmpty(); }
    // Outside the edit mode undo is the one step back of the last action:
    // a registration in the current outline, not yet taken back, or an
    // outline command; in it, the edits.
    bool undoEnabled() const
    {
        if (editing)
            return !undoEdits.isEmpty();
        if (!last)
            return false;
        return last->kind == TLast::Kind::Outline || (last->uid == cur().uid && !undoDone);
    }
    bool canClose() const { return cur().points.size() >= 3 && !cur().closing; }

    // Appending and removing lines, as the lists do.
    static void append(QString& text, const QString& line)
    {
        if (text.isEmpty() || text.endsWith(QStringLiteral("\r\n")))
            text += line + QStringLiteral("\r\n");
        else
            text += QStringLiteral("\r\n") + line;
    }
    static void removeLast(QString& text)
    {
        if (text.isEmpty())
            return;
        QString body = text.endsWith(QStringLiteral("\r\n")) ? text.chopped(2) : text;
        const qsizetype end = body.lastIndexOf(QStringLiteral("\r\n"));
        text = end < 0 ? QString() : text.left(end + 2);
    }

    // A comma list's points by the export's rules: lines end in CR LF, LF
    // or CR; blank lines are skipped; every other is two whole numbers and
    // a comma, spaces around them allowed. A bad line is the error text.
    static QList<TPoint> listedPoints(const QString& comma, QString* error)
    {
        const QStringList lines = QString(comma).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n').split(u'\n');
        QList<TPoint> found;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].trimmed().isEmpty())
                continue;
            const QStringList xy = lines[i].split(u',');
            const auto number = [](const QString& t, bool* ok) {
                const QString n = t.trimmed();
                // Digits, a sign before them at most: no spaces inside.
                static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
                *ok = whole.match(n).hasMatch();
                return *ok ? n.toInt(ok) : 0;
            };
            bool okX = false, okY = false;
            const int x = xy.size() == 2 ? number(xy[0], &okX) : 0;
            const int y = xy.size() == 2 ? number(xy[1], &okY) : 0;
            if (!okX || !okY) {
                // The error box adds a full stop after a last character
                // that sorts after one (not after a space).
                *error = QStringLiteral("Regel %1 is geen punt x,y: %2").arg(i + 1).arg(lines[i]);
                if (error->back() > QChar(u'.'))
                    *error += u'.';
                return {};
            }
            // Beyond what every reader of outlines takes back, a line stops
            // the export as a bad one does.
            if (std::abs(int64_t{x}) > ImportMaxCoordinate || std::abs(int64_t{y}) > ImportMaxCoordinate) {
                *error = QStringLiteral("Regel %1 heeft een getal buiten -%2 tot %2: %3").arg(i + 1).arg(ImportMaxCoordinate).arg(lines[i]);
                if (error->back() > QChar(u'.'))
                    *error += u'.';
                return {};
            }
            found.append(TPoint{x, y});
        }
        return found;
    }
    // Every outline as the exports take it, from its comma list as it reads;
    // the first bad line (in outline order) stops them.
    QList<TNamedOutline> exported(QString* error) const
    {
        QList<TNamedOutline> outlines;
        for (const TShape& s : shapes) {
            outlines.append(TNamedOutline{s.name, s.hole, listedPoints(s.comma, error), false, QString(), s.corners});
            if (!error->isEmpty())
                return {};
        }
        return outlines;
    }
    // JSON by its rules: one outline "Punten", a shape of pixels, as
    // points; else every outline with its name, role and, where its points
    // lie on pixel corners, that.
    QString json(const QList<TNamedOutline>& outlines) const
    {
        const auto pointsText = [](const QList<TPoint>& points) {
            QStringList texts;
            for (const TPoint p : points)
                texts << QStringLiteral("[%1, %2]").arg(p.X).arg(p.Y);
            return texts.join(QStringLiteral(", "));
        };
        // The lone form has no room to say the points lie on pixel corners.
        if (outlines.size() == 1 && outlines[0].name == QLatin1String("Punten") && !outlines[0].hole && !outlines[0].corners)
            return QStringLiteral("{\"width\": %1, \"height\": %2, \"points\": [%3]}\n")
                .arg(width)
                .arg(height)
                .arg(pointsText(outlines[0].points));
        QStringList entries;
        for (const TNamedOutline& o : outlines)
            entries << QStringLiteral("{\"name\": \"%1\", \"role\": \"%2\"%4, \"points\": [%3]}")
                           .arg(o.name, o.hole ? QStringLiteral("Gat") : QStringLiteral("Vorm"), pointsText(o.points),
                                o.corners ? QStringLiteral(", \"points name\": \"corners\"") : QString());
        return QStringLiteral("{\"width\": %1, \"height\": %2, \"outlines\": [%3]}\n")
            .arg(width)
            .arg(height)
            .arg(entries.join(QStringLiteral(", ")));
    }

    // A point's lines, written from what it keeps, under its outline's name.
    static QString xText(const TRecord& r) { return QString::number(r.at.X + r.xOffset); }
    static QString yText(const TRecord& r) { return QString::number(r.at.Y + r.yOffset); }
    QStringList pairLines(const QString& name, int i, const TRecord& r) const
    {
        const int x = r.at.X + r.xOffset;
        const int y = r.at.Y + r.yOffset;
        if (r.edge)
            return {x > width / 2 ? QStringLiteral("%1[%2].X:=Width-%3;").arg(name).arg(i).arg(width - x)
                                  : QStringLiteral("%1[%2].X:=Left+%3;").arg(name).arg(i).arg(x),
                    y > height / 2 ? QStringLiteral("%1[%2].Y:=Height-%3;").arg(name).arg(i).arg(height - y)
                                   : QStringLiteral("%1[%2].Y:=Top+%3;").arg(name).arg(i).arg(y)};
        return {QStringLiteral("%1[%2].X:=%3;").arg(name).arg(i).arg(x),
                QStringLiteral("%1[%2].Y:=%3;").arg(name).arg(i).arg(y)};
    }
    static QString commaText(const TShape& s)
    {
        QString text;
        for (const TRecord& r : s.points)
            text += xText(r) + u',' + yText(r) + QStringLiteral("\r\n");
        return text;
    }
    QString pairsText(const TShape& s) const
    {
        QString text;
        for (int i = 0; i < s.points.size(); ++i)
            for (const QString& l : pairLines(s.name, i, s.points[i]))
                text += l + QStringLiteral("\r\n");
        return text;
    }
    // The colour a line is drawn in: the pen's, or a palette's nearest.
    QRgb drawnColour(int colourIndex) const
    {
        const QRgb c = RgbOfColor(ColorOfIndex(colourIndex));
        if (palette.isEmpty())
            return c;
        QRgb best = palette.front();
        int bestDistance = INT_MAX;
        for (const QRgb p : palette) {
            const int d = (qRed(p) - qRed(c)) * (qRed(p) - qRed(c)) + (qGreen(p) - qGreen(c)) * (qGreen(p) - qGreen(c))
                + (qBlue(p) - qBlue(c)) * (qBlue(p) - qBlue(c));
            if (d < bestDistance) {
                best = p;
                bestDistance = d;
            }
        }
        return best;
    }

    // An outline's segments: i from point i - 1 to point i (i >= 1), and a
    // closed outline's from its last point back to its first.
    struct TSegment {
        TPoint from, to;
        int penWidth, colour;
        bool drawn;
        quint64 order;
    };
    static int segmentEnd(const TShape& s)
    {
        return int(s.points.size()) + (s.closing && s.points.size() >= 2 ? 1 : 0);
    }
    static TSegment segment(const TShape& s, int i)
    {
        if (i == s.points.size())
            return {s.points.back().at, s.points.front().at, s.closing->penWidth, s.closing->colour, s.closing->drawn,
                    s.closing->order};
        const TRecord& r = s.points[i];
        return {s.points[i - 1].at, r.at, r.penWidth, r.colour, r.drawn, r.order};
    }

    // The picture as the rules draw it: the picture under the lines, and
    // every outline's segments that were drawn on it, in the order they
    // were drawn, so that a later line lies on an earlier one.
    QImage picture() const
    {
        QList<TSegment> due;
        for (const TShape& s : shapes)
            for (int i = 1; i < segmentEnd(s); ++i)
                if (segment(s, i).drawn)
                    due.append(segment(s, i));
        std::stable_sort(due.begin(), due.end(), [](const TSegment& a, const TSegment& b) { return a.order < b.order; });
        QImage expected = base.copy();
        for (const TSegment& s : due)
            DrawReferenceLine(expected, s.from, s.to, s.penWidth + 1, drawnColour(s.colour));
        return expected;
    }

    void move(int x, int y)
    {
        // Division truncating toward zero, as the rules say.
        labelX = QString::number(coordinate(x, offsetX));
        labelY = QString::number(coordinate(y, offsetY));
        panel0 = QStringLiteral("X : ") + labelX;
        panel1 = QStringLiteral("Y : ") + labelY;
    }
    // The pointer moved over the picture: the texts, and a press in the
    // edit mode followed.
    void pointer(QPoint p)
    {
        move(p.x(), p.y());
        lastView = p;
        if (editing)
            editMove(p);
    }

    // Another outline becomes the current one: the count and the previous
    // point follow its points, and nothing is selected.
    void switchTo(int index)
    {
        current = index;
        selected = -1;
        press.reset();
        pointIndex = int(cur().points.size());
        noPrevious = cur().points.isEmpty();
    }
    TShape fresh()
    {
        // "Punten2", "Punten3", ...: the first not taken, in any letter case.
        TShape s{nextUid++};
        for (int n = 2;; ++n) {
            s.name = QStringLiteral("Punten%1").arg(n);
            if (std::none_of(shapes.begin(), shapes.end(),
                             [&](const TShape& o) { return o.name.compare(s.name, Qt::CaseInsensitive) == 0; }))
                return s;
        }
    }

    // Landing on outlines other than `exclude`: the nearest point within 5
    // view pixels (a tie: the later), else (unless pointsOnly) the pixel of
    // the nearest segment within reach where the pointer falls along it.
    std::optional<TPoint> landing(QPoint view, bool pointsOnly, int exclude, std::pair<int, int>* hit) const
    {
        if (!snapping)
            return std::nullopt;
        std::optional<TPoint> found;
        int best = 25;
        for (int o = 0; o < shapes.size(); ++o)
            for (int i = 0; o != exclude && !shapes[o].hidden && i < shapes[o].points.size(); ++i) {
                const QPoint d = centre(shapes[o].points[i].at) - view;
                if (d.x() * d.x() + d.y() * d.y() <= best) {
                    best = d.x() * d.x() + d.y() * d.y();
                    found = shapes[o].points[i].at;
                    *hit = {o, i};
                }
            }
        if (found || pointsOnly)
            return found;
        double bestDistance = 25;
        for (int o = 0; o < shapes.size(); ++o)
            for (int i = 1; o != exclude && !shapes[o].hidden && i < segmentEnd(shapes[o]); ++i) {
                const TSegment s = segment(shapes[o], i);
                const QPointF a = centre(s.from), b = centre(s.to);
                const QPointF ab = b - a, ap = QPointF(view) - a;
                const double length = QPointF::dotProduct(ab, ab);
                const double t = length > 0 ? std::clamp(QPointF::dotProduct(ap, ab) / length, 0.0, 1.0) : 0.0;
                const QPointF d = ap - t * ab;
                if (QPointF::dotProduct(d, d) > bestDistance)
                    continue;
                bestDistance = QPointF::dotProduct(d, d);
                const long steps = std::max(std::abs(s.to.X - s.from.X), std::abs(s.to.Y - s.from.Y));
                found = ReferencePixel(s.from, s.to, std::lround(t * double(steps)));
            }
        return found;
    }

    // A click with the pointer's texts: near another outline, on it.
    void click()
    {
        cur().hidden = false; // a point clicked into it shows it again
        std::pair<int, int> hit{-1, -1};
        // A click on a closed outline starts a new one, which may begin on
        // any outline, the closed one too.
        if (const std::optional<TPoint> at = landing(lastView, false, cur().closing ? -1 : current, &hit)) {
            ++snapped;
            clickWith(QString::number(at->X + offsetX), QString::number(at->Y + offsetY), hit);
        } else {
            clickWith(labelX, labelY);
        }
    }
    // A point registered with the given texts: the pointer's, a landing's,
    // or a traced point's; in a new outline after a closed one.
    void clickWith(const QString& xText, const QString& yText, std::pair<int, int> landedOn = {-1, -1})
    {
        TLast l{TLast::Kind::Click};
        if (cur().closing)
            startOutlineFor(l);
        if (cur().points.isEmpty())
            cur().corners = false; // begun by a click: pixels
        const TRecord r = registerOne(xText, yText);
        if (landedOn.first >= 0 && shapes[landedOn.first].points[landedOn.second].at == r.at) {
            TRecord& held = shapes[landedOn.first].points[landedOn.second];
            if (held.share == 0)
                held.share = ++nextShare;
            cur().points.back().share = held.share;
        }
        l.uid = cur().uid;
        last = l;
    }
    void startOutlineFor(TLast& l)
    {
        l.created = true;
        l.currentBefore = current;
        shapes.append(fresh());
        switchTo(int(shapes.size()) - 1);
    }
    TRecord registerOne(const QString& xText, const QString& yText)
    {
        const int x = xText.toInt();
        const int y = yText.toInt();
        const bool drawing = line && !noPrevious;
        const TRecord r{TPoint{x - offsetX, y - offsetY}, offsetX, offsetY, edge, penWidth, colour, drawing,
                        drawing ? nextOrder++ : 0, 0};
        append(cur().comma, xText + u',' + yText);
        for (const QString& l : pairLines(cur().name, pointIndex, r))
            append(cur().pairs, l);
        ++pointIndex;
        cur().points.append(r);
        noPrevious = false;
        undoDone = false;
        // A registration ends what the edits could take back.
        undoEdits.clear();
        redoEdits.clear();
        return r;
    }
    // Points one command registers (the trace's OK, closed): one step for
    // undo, which takes them all back and the state before them. A whole
    // outline goes into an outline of its own when the current one has
    // points, and is closed.
    void clickAll(const QList<QPair<QString, QString>>& texts, bool closed, bool corners = false)
    {
        if (texts.isEmpty())
            return;
        if (texts.size() == 1 && !closed) {
            clickWith(texts[0].first, texts[0].second);
            return;
        }
        TLast l{TLast::Kind::Batch};
        if (cur().closing || (closed && !cur().points.isEmpty()))
            startOutlineFor(l);
        l.pointIndex = pointIndex;
        l.noPrevious = noPrevious;
        l.closed = closed;
        l.count = int(texts.size());
        for (const auto& [xText, yText] : texts)
            registerOne(xText, yText);
        if (closed && cur().points.size() == texts.size())
            cur().corners = corners;
        if (closed && cur().points.size() >= 2)
            cur().closing = TClosingRecord{penWidth, colour, line, line ? nextOrder++ : 0};
        l.uid = cur().uid;
        last = l;
    }
    void undo()
    {
        if (editing) {
            editUndo();
            return;
        }
        if (!undoEnabled())
            return;
        const TLast l = *last;
        last.reset();
        if (l.kind == TLast::Kind::Outline) {
            TEdit step = l.step;
            apply(step, false);
            undoDone = true;
            return;
        }
        const int count = l.kind == TLast::Kind::Batch ? l.count : 1;
        for (int i = 0; i < count; ++i) {
            cur().points.removeLast();
            removeLast(cur().comma);
            removeLast(cur().pairs);
            removeLast(cur().pairs);
        }
        if (l.kind == TLast::Kind::Batch) {
            if (l.closed)
                cur().closing.reset();
            pointIndex = l.pointIndex;
            noPrevious = l.noPrevious;
        } else {
            --pointIndex;
            if (cur().pairs.count(QStringLiteral("\r\n")) < 2)
                noPrevious = true;
        }
        undoDone = true;
        if (l.created) {
            // The registration began its outline: the outline goes too.
            shapes.removeAt(current);
            switchTo(std::clamp(l.currentBefore, 0, int(shapes.size()) - 1));
        }
    }
    // New, open and clear: one outline remains, the first, as it began.
    void reset()
    {
        leaveEdit();
        last.reset();
        const int uid = shapes[0].uid;
        shapes = {TShape{uid}};
        current = 0;
        pointIndex = 0;
        noPrevious = true;
        undoEdits.clear();
        redoEdits.clear();
    }

    // The outline commands: a step of the edits in the mode, otherwise the
    // one step back.
    void record(const TEdit& e)
    {
        ++outlineCommands;
        if (editing) {
            push(e);
            return;
        }
        // Outside the mode it ends the edits' history, as a registration does.
        undoEdits.clear();
        redoEdits.clear();
        TLast l{TLast::Kind::Outline};
        l.step = e;
        last = l;
    }
    void newOutline()
    {
        TEdit e{TEdit::Kind::AddOutline, int(shapes.size())};
        e.shape = fresh();
        e.currentBefore = current;
        apply(e, true);
        record(e);
    }
    void removeOutline()
    {
        if (shapes.size() < 2)
            return;
        TEdit e{TEdit::Kind::RemoveOutline, current};
        e.currentBefore = current;
        apply(e, true);
        record(e);
    }
    // A new name for the current outline; the error box's text, or none.
    QString rename(const QString& name)
    {
        static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        static const QStringList reserved{QStringLiteral("begin"), QStringLiteral("end")};
        static const QStringList used{QStringLiteral("int"), QStringLiteral("maakregio")};
        if (!identifier.match(name).hasMatch() || reserved.contains(name, Qt::CaseInsensitive))
            return QStringLiteral("\"%1\" is geen geldige naam: een naam begint met een letter of _, gevolgd door "
                                  "letters, cijfers en _, en is geen gereserveerd woord van Pascal.")
                .arg(name);
        if (used.contains(name, Qt::CaseInsensitive))
            return QStringLiteral("\"%1\" kan geen omtrek noemen: C, C++ of de geschreven code gebruikt die naam al.").arg(name);
        for (int o = 0; o < shapes.size(); ++o)
            if (o != current && shapes[o].name.compare(name, Qt::CaseInsensitive) == 0)
                return QStringLiteral("De naam \"%1\" is al in gebruik voor een andere omtrek.").arg(shapes[o].name);
        if (name == cur().name)
            return {};
        TEdit e{TEdit::Kind::Rename, current};
        e.nameBefore = cur().name;
        e.nameAfter = name;
        apply(e, true);
        record(e);
        return {};
    }
    void setHole(bool hole)
    {
        if (hole == cur().hole)
            return;
        TEdit e{TEdit::Kind::Role, current};
        e.holeAfter = hole;
        apply(e, true);
        record(e);
    }
    void close()
    {
        if (!canClose())
            return;
        TEdit e{TEdit::Kind::Close, current};
        e.closingAfter = TClosingRecord{penWidth, colour, line, line ? nextOrder++ : 0};
        apply(e, true);
        record(e);
    }
    void selectOutline(int index)
    {
        if (index < 0 || index >= shapes.size() || index == current)
            return;
        switchTo(index);
    }

    // The edit mode. Entering it asks before typed lists are written anew
    // (any outline's), and spends the one step back of the last action.
    void enterEdit(bool answer)
    {
        const bool typed = std::any_of(shapes.begin(), shapes.end(), [&](const TShape& s) {
            return s.comma != commaText(s) || s.pairs != pairsText(s);
        });
        if (typed) {
            ++asked;
            if (!answer)
                return;
            for (TShape& s : shapes) {
                s.comma = commaText(s);
                s.pairs = pairsText(s);
            }
        }
        editing = true;
        selected = -1;
        press.reset();
        last.reset();
        undoDone = true;
        pointIndex = int(cur().points.size());
        noPrevious = cur().points.isEmpty();
    }
    void leaveEdit()
    {
        if (press && press->dragging)
            endDrag();
        editing = false;
        selected = -1;
        press.reset();
    }
    QPoint centre(TPoint p) const
    {
        if (!reduced()) {
            const int half = (zoomNum - 1) / 2;
            return QPoint(p.X * zoomNum + half, p.Y * zoomNum + half);
        }
        // Below 100 %: the view pixel whose corner lies in the pixel, else
        // the one that covers it.
        const auto at = [&](int b) {
            const int first = -FloorDiv(-b * zoomNum, zoomDen);
            return qint64(first) * zoomDen < qint64(b + 1) * zoomNum ? first : FloorDiv(b * zoomNum, zoomDen);
        };
        return QPoint(at(p.X), at(p.Y));
    }
    int viewToBitmap(int v) const { return FloorDiv(v * zoomDen, zoomNum); }
    TPoint toBitmap(QPoint view) const
    {
        return TPoint{std::clamp(viewToBitmap(view.x()), 0, width), std::clamp(viewToBitmap(view.y()), 0, height)};
    }
    // One step of Ctrl and the wheel: through 12.5, 25, 33 and 50 %, then
    // the picker's factors, no further either way.
    void zoomStep(int steps)
    {
        static constexpr std::pair<int, int> Levels[] = {{1, 8}, {1, 4}, {1, 3}, {1, 2}, {1, 1},
                                                         {2, 1}, {3, 1}, {4, 1}, {6, 1}, {8, 1}};
        // A fitted zoom between two levels steps to the next one either way.
        int at = -1, below = -1;
        for (int i = 0; i < int(std::size(Levels)); ++i) {
            if (Levels[i] == std::pair{zoomNum, zoomDen})
                at = i;
            else if (qint64(Levels[i].first) * zoomDen < qint64(zoomNum) * Levels[i].second)
                below = i;
        }
        const int to = at >= 0 ? at + steps : steps > 0 ? below + steps : below + 1 + steps;
        const auto [n, d] = Levels[std::clamp(to, 0, int(std::size(Levels)) - 1)];
        zoomNum = n;
        zoomDen = d;
        zoomFitted = false;
        zoomIndex = d > 1 ? 6 : int(std::find(std::begin(ZoomFactors), std::end(ZoomFactors), n) - std::begin(ZoomFactors));
    }
    // The point of an outline whose handle is within 5 view pixels, the
    // nearest (a tie: the later); else -1.
    int pointAt(const TShape& s, QPoint v, int* distance = nullptr) const
    {
        int hit = -1;
        int best = 25;
        for (int i = 0; i < s.points.size(); ++i) {
            const QPoint d = centre(s.points[i].at) - v;
            if (d.x() * d.x() + d.y() * d.y() <= best) {
                best = d.x() * d.x() + d.y() * d.y();
                hit = i;
            }
        }
        if (distance)
            *distance = best;
        return hit;
    }
    // The current outline's segment (numbered by the point it ends at; the
    // closing one by the count) within 5 view pixels.
    int segmentAt(QPoint v) const
    {
        int hit = -1;
        double best = 25;
        for (int i = 1; i < segmentEnd(cur()); ++i) {
            const TSegment s = segment(cur(), i);
            const QPointF a = centre(s.from), b = centre(s.to);
            const QPointF ab = b - a, ap = QPointF(v) - a;
            const double length = QPointF::dotProduct(ab, ab);
            const double t = length > 0 ? std::clamp(QPointF::dotProduct(ap, ab) / length, 0.0, 1.0) : 0.0;
            const QPointF d = ap - t * ab;
            if (QPointF::dotProduct(d, d) <= best) {
                best = QPointF::dotProduct(d, d);
                hit = i;
            }
        }
        return hit;
    }
    void showTexts(int i)
    {
        if (i < 0)
            return;
        panel0 = QStringLiteral("X : ") + xText(cur().points[i]);
        panel1 = QStringLiteral("Y : ") + yText(cur().points[i]);
    }
    // After an edit an outline's lists are its points' lines, and for the
    // current one the count follows.
    void edited(int o)
    {
        shapes[o].comma = commaText(shapes[o]);
        shapes[o].pairs = pairsText(shapes[o]);
        if (o == current) {
            pointIndex = int(cur().points.size());
            noPrevious = cur().points.isEmpty();
        }
    }
    void push(const TEdit& e)
    {
        ++edits[int(e.kind)];
        undoEdits.append(e);
        redoEdits.clear();
    }
    void moveTo(int o, int i, TPoint at)
    {
        if (shapes[o].points[i].at == at)
            return;
        shapes[o].points[i].at = at;
        edited(o);
    }
    void setRecord(int o, int i, const TRecord& r)
    {
        moveTo(o, i, r.at);
        shapes[o].points[i].share = r.share;
    }
    // The same point in other outlines (and elsewhere in this one).
    QList<TEdit::TAlso> sharersOf(int o, int i) const
    {
        QList<TEdit::TAlso> sharers;
        const quint64 share = shapes[o].points[i].share;
        for (int p = 0; share != 0 && p < shapes.size(); ++p)
            for (int j = 0; j < shapes[p].points.size(); ++j)
                if (shapes[p].points[j].share == share && !(p == o && j == i))
                    sharers.append({p, j, shapes[p].points[j], shapes[p].points[j]});
        return sharers;
    }
    void editPress(QPoint p, bool ctrl)
    {
        press.reset();
        // A hidden outline takes no presses.
        if (const int i = cur().hidden ? -1 : pointAt(cur(), p); i >= 0) {
            selected = i;
            press = TEditPress{p, p - centre(cur().points[i].at), i, false, false, {}, {}, {}};
            showTexts(i);
            return;
        }
        if (const int i = ctrl && !cur().hidden ? segmentAt(p) : -1; i >= 0) {
            // The new point splits segment i: that segment's pen, line
            // choice and time, the offsets and edge choice of the click at
            // its end (the first point's, for the closing segment).
            const TSegment s = segment(cur(), i);
            TRecord r = cur().points[i % cur().points.size()];
            r.at = toBitmap(p);
            r.penWidth = s.penWidth;
            r.colour = s.colour;
            r.drawn = s.drawn;
            r.order = s.order;
            r.share = 0;
            cur().points.insert(i, r);
            edited(current);
            push(TEdit{TEdit::Kind::Insert, current, i, {}, r});
            selected = i;
            press = TEditPress{p, p - centre(r.at), i, true, true, r, {}, {}};
            showTexts(i);
            return;
        }
        // Another outline's handle: that outline becomes the current one
        // and its point is taken (the nearest; among equals the first
        // outline's, within it the later point).
        int bestOutline = -1, bestIndex = -1, best = 26;
        for (int o = 0; o < shapes.size(); ++o) {
            int distance = 0;
            const int i = o == current || shapes[o].hidden ? -1 : pointAt(shapes[o], p, &distance);
            if (i >= 0 && distance < best) {
                best = distance;
                bestOutline = o;
                bestIndex = i;
            }
        }
        if (bestOutline < 0) {
            selected = -1;
            return;
        }
        switchTo(bestOutline);
        selected = bestIndex;
        press = TEditPress{p, p - centre(cur().points[bestIndex].at), bestIndex, false, false, {}, {}, {}};
        showTexts(bestIndex);
    }
    void editMove(QPoint p)
    {
        if (!press)
            return;
        const int i = press->index;
        if (!press->dragging) {
            // Short of the drag distance a press only selects.
            if ((p - press->position).manhattanLength() < dragDistance)
                return;
            press->dragging = true;
            press->start = cur().points[i];
            press->sharers = sharersOf(current, i);
        }
        TPoint at = toBitmap(p - press->grab);
        // A point of one outline lands on another outline's point within
        // reach, to become one with it when let go there.
        press->landing.reset();
        if (press->sharers.isEmpty() && !press->inserted) {
            std::pair<int, int> hit;
            if (const std::optional<TPoint> landed = landing(centre(at), true, current, &hit)) {
                at = *landed;
                press->landing = hit;
            }
        }
        moveTo(current, i, at);
        for (const TEdit::TAlso& s : press->sharers)
            moveTo(s.outline, s.index, at);
        showTexts(i);
    }
    void endDrag()
    {
        const int i = press->index;
        if (press->inserted) {
            undoEdits.last().after = cur().points[i];
            return;
        }
        TEdit e{TEdit::Kind::Move, current, i, press->start, cur().points[i]};
        for (TEdit::TAlso s : press->sharers) {
            s.after = shapes[s.outline].points[s.index];
            e.also.append(s);
        }
        if (press->landing && shapes[press->landing->first].points[press->landing->second].at == e.after.at) {
            // Let go on another outline's point: one point from now on.
            TRecord& held = shapes[press->landing->first].points[press->landing->second];
            const TRecord heldBefore = held;
            if (held.share == 0)
                held.share = ++nextShare;
            ++joined;
            cur().points[i].share = held.share;
            e.after = cur().points[i];
            e.also.append({press->landing->first, press->landing->second, heldBefore, held});
        }
        if (!(e.after == e.before))
            push(e);
    }
    void editRelease()
    {
        if (press && press->dragging)
            endDrag();
        press.reset();
    }
    // Escape: a drag is given up (an inserted point goes with it);
    // otherwise the mode ends.
    void escape()
    {
        if (!press || !press->dragging) {
            leaveEdit();
            return;
        }
        const int i = press->index;
        if (press->inserted) {
            undoEdits.removeLast();
            cur().points.removeAt(i);
            edited(current);
            selected = -1;
        } else {
            moveTo(current, i, press->start.at);
            for (const TEdit::TAlso& s : press->sharers)
                moveTo(s.outline, s.index, s.before.at);
        }
        press.reset();
    }
    void removeSelected()
    {
        if (selected < 0)
            return;
        push(TEdit{TEdit::Kind::Remove, current, selected, cur().points[selected], {}});
        cur().points.removeAt(selected);
        edited(current);
        selected = -1;
    }
    void nudge(int dx, int dy)
    {
        if (selected < 0)
            return;
        const TRecord before = cur().points[selected];
        const TPoint at{std::clamp(before.at.X + dx, 0, width), std::clamp(before.at.Y + dy, 0, height)};
        if (at == before.at)
            return;
        const QList<TEdit::TAlso> sharers = sharersOf(current, selected);
        moveTo(current, selected, at);
        TEdit e{TEdit::Kind::Move, current, selected, before, cur().points[selected]};
        for (TEdit::TAlso s : sharers) {
            moveTo(s.outline, s.index, at);
            s.after = shapes[s.outline].points[s.index];
            e.also.append(s);
        }
        push(e);
    }
    void selectNext(int direction)
    {
        const int n = int(cur().points.size());
        if (n == 0)
            return;
        selected = selected < 0 ? (direction > 0 ? 0 : n - 1) : ((selected + direction) % n + n) % n;
    }
    // An edit done (forward) or taken back; the outline it acts on becomes
    // the current one.
    void apply(TEdit& e, bool forward)
    {
        const auto show = [&](int o) {
            if (o != current)
                switchTo(o);
        };
        switch (e.kind) {
        case TEdit::Kind::Move:
            show(e.outline);
            selected = e.index;
            setRecord(e.outline, e.index, forward ? e.after : e.before);
            for (const TEdit::TAlso& s : e.also)
                setRecord(s.outline, s.index, forward ? s.after : s.before);
            break;
        case TEdit::Kind::Insert:
        case TEdit::Kind::Remove:
            show(e.outline);
            if (forward == (e.kind == TEdit::Kind::Insert)) {
                cur().points.insert(e.index, forward ? e.after : e.before);
                selected = e.index;
            } else {
                cur().points.removeAt(e.index);
                selected = -1;
            }
            edited(current);
            break;
        case TEdit::Kind::AddOutline:
        case TEdit::Kind::RemoveOutline:
            if (forward == (e.kind == TEdit::Kind::AddOutline)) {
                shapes.insert(e.outline, e.shape);
                switchTo(e.outline);
            } else {
                e.shape = shapes.takeAt(e.outline);
                const int next = e.kind == TEdit::Kind::AddOutline ? e.currentBefore : e.outline - 1;
                switchTo(std::clamp(next, 0, int(shapes.size()) - 1));
            }
            break;
        case TEdit::Kind::Rename:
            show(e.outline);
            cur().name = forward ? e.nameAfter : e.nameBefore;
            cur().pairs = pairsText(cur());
            break;
        case TEdit::Kind::Role:
            show(e.outline);
            cur().hole = forward ? e.holeAfter : !e.holeAfter;
            break;
        case TEdit::Kind::Close:
            show(e.outline);
            if (forward)
                cur().closing = e.closingAfter;
            else
                cur().closing.reset();
            break;
        }
    }
    void editUndo()
    {
        if (undoEdits.isEmpty())
            return;
        TEdit e = undoEdits.takeLast();
        ++undone;
        apply(e, false);
        redoEdits.append(e);
    }
    void redo()
    {
        if (!editing || redoEdits.isEmpty())
            return;
        TEdit e = redoEdits.takeLast();
        ++redone;
        apply(e, true);
        undoEdits.append(e);
    }
};

// The files a run opens and saves into, made once in a folder of its own.
struct TMonkeyFiles {
    QString folder, bmp, jpeg, damaged, missing;
    // A folder of pictures of one size, in the order the set lists them,
    // with their pixels as the window shows them.
    QString set;
    QStringList setNames;
    QList<QImage> setPixels;
    QImage bmpPixels, jpegPixels; // as the window shows them once opened
    // BMPs of other kinds: 16 colours, 2 colours with the oldest header,
    // 256 colours with the newest, 32 bits with a v4 header.
    struct TKind {
        QString name;
        QImage pixels;
        QList<QRgb> palette; // lines take its nearest colour
    };
    QList<TKind> kinds;
};

// The keys of the edit mode, by number in a replay.
struct TEditKey {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};
const TEditKey EditKeys[] = {
    {Qt::Key_Delete, {}},   {Qt::Key_Backspace, {}}, {Qt::Key_Left, {}},
    {Qt::Key_Right, {}},    {Qt::Key_Up, {}},        {Qt::Key_Down, {}},
    {Qt::Key_Tab, {}},      {Qt::Key_Backtab, {}},   {Qt::Key_Z, Qt::ControlModifier},
    {Qt::Key_Y, Qt::ControlModifier}, {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier}, {Qt::Key_Escape, {}},
};
constexpr int EscapeKey = 11;

class TMonkey {
public:
    TMonkey(TForm1* form, QStringList* errors, const TMonkeyFiles& files)
        : m_form(form), m_errors(errors), m_files(files)
    {
        m_model.base = QImage(200, 200, QImage::Format_RGB32);
        m_model.base.fill(Qt::white);
        // The set begins without works, marks or a picture shown last.
        if (!m_files.set.isEmpty()) {
            for (const QString& f : QDir(m_files.set).entryList({QStringLiteral("*.zavik"), QStringLiteral("*.lock"), QStringLiteral("zavik-set.json")},
                                                               QDir::Files | QDir::Hidden))
                QFile::remove(m_files.set + u'/' + f);
            QDir(ZavikStateFolder() + QStringLiteral("/sets")).removeRecursively();
        }
        m_model.dragDistance = QApplication::startDragDistance();
        m_model.snapping = form->Aanpuntenvastklikken1->isChecked(); // as the last run left it
        // The question about typed lists, answered as the action says.
        SetQuestionPresenter([this](const QString& text) {
            ++m_asked;
            if (!text.contains(QStringLiteral("gewijzigd")))
                m_mismatch = QStringLiteral("question: ") + text;
            return m_answer;
        });
    }
    ~TMonkey() { SetQuestionPresenter({}); }
    const TModel& model() const { return m_model; }
    TMonkey(const TMonkey&) = delete;
    TMonkey& operator=(const TMonkey&) = delete;

    // Does the action to the window and to the model; returns what differs
    // afterwards, or nothing.
    QString step(const TAction& action, bool checkPixels)
    {
        if (m_model.editing)
            ++m_model.whileEditing;
        doAction(action);
        m_model.refit(m_form->ScrollBox1->maximumViewportSize());
        return compare(checkPixels);
    }

private:
    TPaintBox* overlay() const { return m_form->ScrollBox1->PaintBox1; }

    // Where the generator's position lies on the overlay, brought into view
    // first, as a user scrolls to what they point at.
    void show(QPoint p) { m_form->ScrollBox1->ensureVisible(p.x(), p.y(), 2, 2); }

    // A pointer event straight to the overlay at an exact position: routed
    // through the window, a scroll still settling could move it by pixels.
    void send(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held,
              Qt::KeyboardModifiers modifiers = {})
    {
        QMouseEvent event(type, QPointF(p), overlay()->mapToGlobal(QPointF(p)), button, held, modifiers);
        QApplication::sendEvent(overlay(), &event);
    }
    void moveTo(QPoint p, Qt::MouseButtons held = Qt::NoButton) { send(QEvent::MouseMove, p, Qt::NoButton, held); }

    void click(QPoint p)
    {
        TModel& m = m_model;
        show(p);
        moveTo(p);
        m.pointer(p);
        send(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
        // In the edit mode a press takes a point and registers nothing.
        if (m.editing) {
            m.editPress(p, false);
            m.editRelease();
        } else {
            m.click();
        }
    }

    // Pressed at `from`, moved to `to` (anywhere, beyond the picture too),
    // released there; Escape pressed before the release when `escape`.
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers, bool escape)
    {
        TModel& m = m_model;
        const bool over = overlay()->rect().contains(to);
        show(from);
        moveTo(from);
        m.pointer(from);
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, modifiers);
        const bool pressedEditing = m.editing;
        if (m.editing)
            m.editPress(from, modifiers & Qt::ControlModifier);
        moveTo(to, Qt::LeftButton);
        m.pointer(to);
        if (escape) {
            QTest::keyClick(m_form->ScrollBox1, Qt::Key_Escape);
            m.escape();
        }
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, modifiers);
        if (m.editing)
            m.editRelease();
        else if (over && !pressedEditing)
            m.click(); // released over the picture: a click, unless pressed to edit
    }

    void doAction(const TAction& x)
    {
        // The window is active again once a dialog has closed, as a window
        // manager makes it; and the pointer of the system rests on the
        // status bar, so that a dialog closing over the picture moves
        // nothing there: the actions' own pointer events go to the overlay.
        if (!m_form->isActiveWindow()) {
            m_form->activateWindow();
            QCoreApplication::processEvents();
        }
        const QPoint parked = m_form->StatusBar1->mapToGlobal(m_form->StatusBar1->rect().center());
        if (QCursor::pos() != parked)
            QCursor::setPos(parked);
        TModel& m = m_model;
        // A position from another run's picture (a shrunk replay) that lies
        // off this one is no action at all; nor are the edit mode's keys and
        // cancelled drags outside it.
        const QRect over = overlay()->rect();
        const bool pressed = x.act == TAct::Move || x.act == TAct::Click || x.act == TAct::DragOut
            || x.act == TAct::Drag || x.act == TAct::CtrlDrag || x.act == TAct::DragCancel;
        if (pressed && !over.contains(x.a, x.b))
            return;
        if (x.act == TAct::Wheel && !over.contains(x.b, x.c))
            return;
        if ((x.act == TAct::Key || x.act == TAct::DragCancel) && !m.editing)
            return;
        // Keys go where the focus is; the edit mode's reach the picture
        // once a press or the mode itself has put the focus there (after
        // "Alles selecteren" it is in the list, whose keys are the toolkit's).
        if (x.act == TAct::Key && !m_form->ScrollBox1->hasFocus())
            return;
        switch (x.act) {
        case TAct::Move:
            show({x.a, x.b});
            moveTo({x.a, x.b});
            m.pointer({x.a, x.b});
            break;
        case TAct::Click:
            click({x.a, x.b});
            break;
        case TAct::DragOut:
        case TAct::Drag:
            drag({x.a, x.b}, {x.c, x.d}, {}, false);
            break;
        case TAct::CtrlDrag:
            drag({x.a, x.b}, {x.c, x.d}, Qt::ControlModifier, false);
            break;
        case TAct::DragCancel:
            drag({x.a, x.b}, {x.c, x.d}, {}, true);
            break;
        case TAct::Key: {
            const TEditKey& key = EditKeys[std::clamp(x.a, 0, int(std::size(EditKeys)) - 1)];
            const bool shift = x.b != 0 && key.modifiers == Qt::KeyboardModifiers();
            QTest::keyClick(m_form->ScrollBox1, key.key, key.modifiers | (shift ? Qt::ShiftModifier : Qt::NoModifier));
            const int step = shift ? 10 : 1;
            switch (key.key) {
            case Qt::Key_Escape: m.leaveEdit(); break;
            case Qt::Key_Delete:
            case Qt::Key_Backspace: m.removeSelected(); break;
            case Qt::Key_Left: m.nudge(-step, 0); break;
            case Qt::Key_Right: m.nudge(step, 0); break;
            case Qt::Key_Up: m.nudge(0, -step); break;
            case Qt::Key_Down: m.nudge(0, step); break;
            case Qt::Key_Tab: m.selectNext(shift ? -1 : 1); break;
            case Qt::Key_Backtab: m.selectNext(-1); break;
            case Qt::Key_Z:
                if (key.modifiers & Qt::ShiftModifier)
                    m.redo();
                else
                    m.undo();
                break;
            case Qt::Key_Y: m.redo(); break;
            default: break;
            }
            if (m.editing)
                m.showTexts(m.selected);
            break;
        }
        case TAct::Undo:
            // A disabled command does nothing at all.
            m_form->Ongedaanmaken1->trigger();
            if (m.editing && !m.undoEdits.isEmpty()) {
                m.undo();
                m.showTexts(m.selected);
            } else if (!m.editing) {
                m.undo();
            }
            break;
        case TAct::Redo:
            m_form->Opnieuw1->trigger();
            if (m.editing && !m.redoEdits.isEmpty()) {
                m.redo();
                m.showTexts(m.selected);
            }
            break;
        case TAct::EditMode:
            m_answer = x.a != 0;
            m_form->Puntenbewerken1->trigger();
            if (m.editing)
                m.leaveEdit();
            else
                m.enterEdit(m_answer);
            break;
        case TAct::Clear:
            // A blank bitmap goes white; an opened file is read again. The
            // work wiped is kept.
            m_form->Cordinatenenlijnenwissen1->trigger();
            m.keep();
            m.reset();
            break;
        case TAct::New:
            m_form->SpinEdit1->setValue(x.a);
            m_form->SpinEdit2->setValue(x.b);
            m_form->Nieuwebitmap1->trigger();
            m.keep();
            m.leaveSetPicture();
            m.reset();
            m.workFile.clear();
            newPicture(std::clamp(x.a, 20, 1000), std::clamp(x.b, 20, 1000));
            break;
        case TAct::NewTyped: {
            // Typed into the width field, still being edited: a text that is
            // no number reads as the least width; one beyond the range is
            // brought to the nearest limit.
            // What the field takes as typed (it refuses letters) is the
            // toolkit's; the rule reads whatever text it then holds.
            m_form->SpinEdit1->lineEdit()->selectAll();
            QTest::keyClicks(m_form->SpinEdit1->lineEdit(), x.text);
            const QString held = m_form->SpinEdit1->lineEdit()->text();
            m_form->Nieuwebitmap1->trigger();
            bool ok = false;
            const int typed = held.toInt(&ok);
            m.keep();
            m.leaveSetPicture();
            m.reset();
            m.workFile.clear();
            newPicture(ok ? std::clamp(typed, 20, 1000) : 20, m_form->SpinEdit2->value());
            break;
        }
        case TAct::Open: {
            // 0 a BMP, 1 a JPEG, 2 a damaged file, 3 a name that is not
            // there, 4 on the BMPs of other kinds. A good one ends the edit
            // mode; a failed one changes nothing at all.
            const int which = std::clamp(x.a, 0, 3 + int(m_files.kinds.size()));
            const TMonkeyFiles::TKind* kind = which >= 4 ? &m_files.kinds[which - 4] : nullptr;
            const QString names[] = {m_files.bmp, m_files.jpeg, m_files.damaged, m_files.missing};
            const QString& name = kind ? kind->name : names[which];
            RunGuarded([&] { m_form->LoadPictureFile(name); });
            if (which == 0 || which == 1 || kind) {
                m.keep();
                m.workFile.clear();
                m.leaveSetPicture();
                m.leaveEdit();
                m.reset();
                m.base = kind ? kind->pixels : which == 0 ? m_files.bmpPixels : m_files.jpegPixels;
                m.pictureFile = name;
                m.palette = kind ? kind->palette : QList<QRgb>();
                m.width = m.base.width();
                m.height = m.base.height();
                m.zoomIndex = 0, m.zoomNum = 1, m.zoomDen = 1, m.zoomFitted = false;
            } else {
                // A message, and nothing else happens.
                if (m_errors->size() != 1
                    || (which == 3 && m_errors->first() != QStringLiteral("Cannot open file %1.").arg(name)))
                    m_mismatch = QStringLiteral("open: messages ") + m_errors->join(u'|');
                m_errors->clear();
            }
            break;
        }
        case TAct::Set: {
            // 0 the folder opened (where the user was), 1 the next picture,
            // 2 the previous one, 3 a row of the list, 4 "Klaar". Each
            // picture comes with its work as it was left; the view and the
            // choices for the next click stay the window's.
            const int count = int(m_files.setNames.size());
            const int kind = m.setOpen ? std::clamp(x.a, 0, 4) : 0;
            int to = -1;
            if (kind == 0) {
                RunGuarded([&] { m_form->openSet(m_files.set); });
                to = std::max(0, m.setIndex);
                m.leaveSetPicture();
                m.setOpen = true;
                m.setIndex = -1; // shown again from its file
            } else if (kind == 1) {
                m_form->Volgendeafbeelding1->trigger();
                to = m.setIndex + 1 < count ? m.setIndex + 1 : -1;
            } else if (kind == 2) {
                m_form->Vorigeafbeelding1->trigger();
                to = m.setIndex > 0 ? m.setIndex - 1 : -1;
            } else if (kind == 3) {
                to = std::clamp(x.b, 0, count - 1);
                RunGuarded([&] { m_form->showSetPicture(to); });
                if (to == m.setIndex && m.inSetPicture)
                    to = -1; // the picture shown: nothing happens
            } else {
                m_form->Klaar1->trigger();
                if (m.inSetPicture && !m.setDone.remove(m.setIndex))
                    m.setDone.insert(m.setIndex);
            }
            if (to >= 0) {
                m.leaveSetPicture();
                m.leaveEdit();
                m.reset();
                if (m.setWorks.contains(to)) {
                    m.shapes = m.setWorks[to].shapes;
                    for (TShape& shape : m.shapes)
                        shape.hidden = false; // a work brought back shows every outline
                    m.switchTo(m.setWorks[to].current);
                }
                m.base = m_files.setPixels[to];
                m.width = m.base.width();
                m.height = m.base.height();
                m.pictureFile = m_files.set + u'/' + m_files.setNames[to];
                m.palette.clear();
                m.setIndex = to;
                m.inSetPicture = true;
                m.workFile = m_files.setNames[to] + QStringLiteral(".zavik"); // Ctrl+S writes it
            }
            break;
        }
        case TAct::SaveList: {
            // The list on the shown tab, saved and read back.
            const QString path = m_files.folder + QStringLiteral("/lijst.txt");
            answer(path);
            m_form->Cordinatenopslaanals1->trigger();
            const QString& shown = m_form->PageControl1->currentIndex() == 0 ? m.cur().comma : m.cur().pairs;
            if (contents(path) != shown.toUtf8())
                m_mismatch = QStringLiteral("saved list differs");
            break;
        }
        case TAct::SavePicture: {
            const QString path = m_files.folder + QStringLiteral("/plaatje.bmp");
            answer(path);
            m_form->Bitmapopslaanals1->trigger();
            if (ReadBmpFile(TFilePath(path)).image().convertToFormat(QImage::Format_RGB32)
                != m_form->picture().image().convertToFormat(QImage::Format_RGB32))
                m_mismatch = QStringLiteral("saved picture differs");
            break;
        }
        case TAct::CopyJson:
        case TAct::CopyAs:
        case TAct::Export: {
            // Bewerken, Kopiëren als, and Bestand, Exporteren als: every
            // outline's comma list's points in a format. JSON is written here
            // by its rules; the other formats by the writer the command-line
            // tool shares, held to its own tests, so what is checked is that
            // the window hands it each outline's points, name and role and
            // the picture's size, and puts the text on the clipboard or in
            // the file whole.
            const TOutlineFormatInfo& info = x.act == TAct::CopyJson
                ? OutlineFormatInfo(TOutlineFormat::Json)
                : OutlineFormats()[std::clamp<qsizetype>(x.a, 0, OutlineFormats().size() - 1)];
            QString error;
            const QList<TNamedOutline> outlines = m.exported(&error);
            const QString path = m_files.folder + QStringLiteral("/uitvoer.txt");
            // COCO and labelme name the picture: from the exported file's
            // folder, or by its name alone on the clipboard.
            TInterchangeContext context{QSize(m.width, m.height), QString(), std::nullopt};
            if (!m.pictureFile.isEmpty())
                context.imagePath = x.act == TAct::Export
                    ? QDir(m_files.folder).relativeFilePath(QFileInfo(m.pictureFile).absoluteFilePath())
                    : QFileInfo(m.pictureFile).fileName();
            // A writer refuses what no reader would take back (a point
            // outside the picture for YOLO, points beyond any picture), as
            // a message and nothing written.
            QString text;
            const bool badLine = !error.isEmpty();
            if (!badLine) {
                try {
                    if (info.format == TOutlineFormat::Json)
                        WrittenPictureSize(PointsOf(outlines), context.pictureSize);
                    text = info.format == TOutlineFormat::Json ? m.json(outlines) : WriteInterchange(info.format, outlines, context);
                } catch (const ZavikError& refused) {
                    error = refused.message();
                    if (error.back() > QChar(u'.'))
                        error += u'.';
                }
            }
            QFile::remove(path);
            // The dialog is answered only when it is due: a bad line stops
            // the export before it (a writer's refusal comes after it).
            if (x.act == TAct::Export && !badLine)
                answer(path);
            const QString prefix = x.act == TAct::Export ? QStringLiteral("Exporteren_") : QStringLiteral("Kopieren_");
            const QString objectName = prefix + QLatin1String(info.name);
            for (QMenu* menu : {m_form->Kopirenals1, m_form->Exporterenals1})
                for (QAction* action : menu->actions())
                    if (action->objectName() == objectName)
                        action->trigger();
            if (!error.isEmpty()) {
                if (m_errors->join(u'|') != error)
                    m_mismatch = QStringLiteral("%1: messages %2, model %3").arg(objectName, m_errors->join(u'|'), error);
                m_errors->clear();
                if (QFile::exists(path))
                    m_mismatch = objectName + QStringLiteral(": a file written after a bad line");
            } else if (x.act == TAct::Export) {
                if (contents(path) != text.toUtf8())
                    m_mismatch = objectName + QStringLiteral(": the file differs");
            } else {
                m.clipboard = text;
            }
            break;
        }
        case TAct::Edge:
            m_form->Randen1->trigger();
            m.edge = !m.edge;
            break;
        case TAct::Line:
            m_form->Lijn1->trigger();
            m.line = !m.line;
            break;
        case TAct::Cross:
            m_form->Kruis1->trigger();
            m.cross = !m.cross;
            break;
        case TAct::OffsetX:
        case TAct::OffsetY: {
            // Typed into the field, as a user does: select all, type.
            TSpinEdit* edit = x.act == TAct::OffsetX ? m_form->SpinEdit3 : m_form->SpinEdit4;
            edit->lineEdit()->selectAll();
            QTest::keyClicks(edit->lineEdit(), QString::number(x.a));
            (x.act == TAct::OffsetX ? m.offsetX : m.offsetY) = x.a;
            m.offsetText[x.act == TAct::OffsetX ? 0 : 1] = QString::number(x.a);
            break;
        }
        case TAct::OffsetTyped: {
            // Any text typed into an origin field, a click made while it is
            // still being edited, then the focus leaves it. The field holds
            // at most four characters of digits, signs and the decimal
            // point; a text that is no whole number reads as the least
            // value, -500; a number beyond the range reads as typed until
            // the field loses the focus, and is then brought into the range.
            const int field = x.a != 0 ? 1 : 0;
            TSpinEdit* edit = field == 0 ? m_form->SpinEdit3 : m_form->SpinEdit4;
            edit->lineEdit()->selectAll();
            QTest::keyClick(edit->lineEdit(), Qt::Key_Backspace);
            QTest::keyClicks(edit->lineEdit(), x.text);
            QString held;
            for (const QChar c : x.text)
                if ((c.isDigit() || c == u'+' || c == u'-' || c == QLocale().decimalPoint().front()) && held.size() < 4)
                    held += c;
            static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
            const bool number = whole.match(held).hasMatch();
            m.offsetText[field] = held;
            (field == 0 ? m.offsetX : m.offsetY) = number ? held.toInt() : -500;
            if (over.contains(x.b, x.c))
                click({x.b, x.c});
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(edit, &out);
            if (number) {
                const int value = std::clamp(held.toInt(), -500, 500);
                (field == 0 ? m.offsetX : m.offsetY) = value;
                m.offsetText[field] = QString::number(value);
            }
            break;
        }
        case TAct::Zoom:
            m_form->ComboBox_Schaal->setCurrentIndex(x.a);
            emit m_form->ComboBox_Schaal->activated(x.a);
            m.zoomIndex = x.a;
            m.zoomNum = ZoomFactors[x.a];
            m.zoomDen = 1;
            m.zoomFitted = false;
            break;
        case TAct::Wheel: {
            // Ctrl and the wheel over the picture: one zoom step, below 100 % too.
            show({x.b, x.c});
            QWheelEvent wheel(QPointF(x.b, x.c), overlay()->mapToGlobal(QPointF(x.b, x.c)), QPoint(),
                              QPoint(0, x.a > 0 ? 120 : -120), Qt::NoButton, Qt::ControlModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(overlay(), &wheel);
            m.zoomStep(x.a > 0 ? 1 : -1);
            break;
        }
        case TAct::Colour:
            if (!m_form->ComboBox1->isEnabled())
                break;
            m_form->ComboBox1->setCurrentIndex(x.a);
            emit m_form->ComboBox1->activated(x.a);
            m.colour = x.a;
            break;
        case TAct::Width:
            if (!m_form->ComboBox2->isEnabled())
                break;
            m_form->ComboBox2->setCurrentIndex(x.a);
            emit m_form->ComboBox2->activated(x.a);
            m.penWidth = x.a;
            break;
        case TAct::Tab:
            m_form->PageControl1->setCurrentIndex(x.a);
            break;
        case TAct::CopyAll:
            // Select all, then copy: the shown list, with the platform's
            // line ends; a disabled copy leaves the clipboard alone.
            m_form->Allesselecteren1->trigger();
            m_form->Kopiren1->trigger();
            if (m.copyEnabled()) {
                const QString& shown = m_form->PageControl1->currentIndex() == 0 ? m.cur().comma : m.cur().pairs;
                m.clipboard = QString(shown).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            }
            break;
        case TAct::Type: {
            // Typed at the end of the comma list; while points are edited
            // the list takes no typing.
            QTextCursor cursor = m_form->Memo1->textCursor();
            cursor.movePosition(QTextCursor::End);
            m_form->Memo1->setTextCursor(cursor);
            QTest::keyClicks(m_form->Memo1, x.text);
            if (!m.editing)
                m.cur().comma += x.text;
            break;
        }
        case TAct::Trace: {
            // "Omtrek zoeken" ticked (which ends the edit mode), a click on
            // the picture picks the seed, the dialog is set (tolerance,
            // four or eight neighbours, shape) and left with OK or Cancel.
            // The outline comes from the trace the command-line tool
            // shares, held to its own tests, run here on the picture as the
            // rules draw it: what is checked is the seed, the dialog's
            // settings reaching it, and OK registering each point as a click.
            const QPoint p{x.a, x.b};
            const bool four = x.d & 1, shape = x.d & 2, cancel = x.d & 4;
            m_form->Omtrekzoeken1->trigger();
            m.leaveEdit();
            if (!over.contains(p)) {
                // A seed beside this picture (a replay made on a larger
                // one) cannot be clicked: the mode waits, ticked and with no
                // dialog, until it is ticked off.
                if (!m_form->Omtrekzoeken1->isChecked() || QApplication::activeModalWidget())
                    m_mismatch = QStringLiteral("trace: not waiting for a click once ticked");
                m_form->Omtrekzoeken1->trigger();
                break;
            }
            bool shown = false, okEnabled = false;
            double deviation = 0;
            QTimer::singleShot(0, [&] {
                auto* dialog = qobject_cast<TTraceDialog*>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                shown = true;
                dialog->Tolerance->setValue(x.c);
                (four ? dialog->Connect4 : dialog->Connect8)->setChecked(true);
                dialog->Shape->setChecked(shape);
                deviation = dialog->deviation();
                QPushButton* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
                okEnabled = ok->isEnabled();
                if (okEnabled && !cancel)
                    ok->click();
                else
                    dialog->reject();
            });
            show(p);
            moveTo(p);
            m.pointer(p);
            send(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
            TTraceOptions options;
            options.tolerance = x.c;
            options.connectivity = four ? TConnectivity::Four : TConnectivity::Eight;
            options.shape = shape;
            QList<TPoint> outline;
            try {
                outline = SimplifyOutline(TraceOutline(BitmapOf(m.picture()), TPoint{m.viewToBitmap(p.x()), m.viewToBitmap(p.y())}, options), deviation);
            } catch (const ZavikError&) {
            }
            if (!shown || okEnabled != !outline.isEmpty())
                m_mismatch = QStringLiteral("trace: dialog shown %1, OK enabled %2, model's outline %3 points")
                                 .arg(shown)
                                 .arg(okEnabled)
                                 .arg(outline.size());
            else if (!cancel && !outline.isEmpty())
                ++m.traces;
            if (shown && okEnabled && !cancel) {
                QList<QPair<QString, QString>> texts;
                for (const TPoint q : outline)
                    texts.append({QString::number(q.X + m.offsetX), QString::number(q.Y + m.offsetY)});
                m.clickAll(texts, true, true);
                m.traced += outline.size();
            }
            break;
        }
        case TAct::Cutout: {
            // "Object uitsnijden" ticked (which ends the edit mode), a box
            // dragged from one point to the other, perhaps a stroke of the
            // object or not through its middle, then Enter or Escape, and
            // the mode ticked off. The cut is the one the command-line tool
            // shares, held to its own tests, run here on the picture as the
            // rules draw it: what is checked is the box and the stroke as
            // the pointer gave them, and Enter registering each point of
            // the outline as a click, as the trace's OK does.
            const int choice = std::abs(x.a + 3 * x.b + 7 * x.c + 11 * x.d) % 6;
            m_form->Objectuitsnijden1->trigger();
            m.leaveEdit();
            // The mode's panel takes its room from the view: a fitted zoom
            // fits again before the box is dragged.
            QApplication::processEvents();
            m.refit(m_form->ScrollBox1->maximumViewportSize());
            const auto pixel = [&](QPoint v) {
                return TPoint{std::clamp(m.viewToBitmap(v.x()), 0, m.width - 1), std::clamp(m.viewToBitmap(v.y()), 0, m.height - 1)};
            };
            const QPoint from(x.a, x.b), to(x.c, x.d);
            const auto drag = [&](Qt::MouseButton button, const QList<QPoint>& path) {
                show(path.front());
                moveTo(path.front());
                send(QEvent::MouseButtonPress, path.front(), button, button);
                for (const QPoint& p : path.mid(1))
                    moveTo(p, button);
                send(QEvent::MouseButtonRelease, path.back(), button, Qt::NoButton);
                m.pointer(path.back());
                // The cut runs off the window's thread: its outline is
                // waited for, as a user waits to see it before going on.
                if (!QTest::qWaitFor([&] { return !m_form->cutoutMode().busy(); }, 30000))
                    m_mismatch = QStringLiteral("cutout: the cut never came");
            };
            drag(Qt::LeftButton, {from, (from + to) / 2, to});
            const TPoint a = pixel(from), b = pixel(to);
            const QRect box(QPoint(std::min(a.X, b.X), std::min(a.Y, b.Y)), QPoint(std::max(a.X, b.X), std::max(a.Y, b.Y)));
            std::optional<TCutout> cut;
            if (box.width() >= TCutout::MinBoxSide && box.height() >= TCutout::MinBoxSide)
                cut.emplace(BitmapOf(m.picture()), box);
            if (choice < 2) {
                const QPoint middle = (from + to) / 2, reach((to.x() - from.x()) / 4, 0);
                const QList<QPoint> path{middle - reach, middle, middle + reach};
                drag(choice == 0 ? Qt::LeftButton : Qt::RightButton, path);
                if (cut) {
                    TCutoutStroke stroke;
                    stroke.object = choice == 0;
                    stroke.radius = std::max(1, -FloorDiv(-3 * m.zoomDen, m.zoomNum)) / 2 + 1;
                    for (const QPoint& p : path)
                        if (stroke.points.isEmpty() || !(stroke.points.last() == pixel(p)))
                            stroke.points << pixel(p);
                    cut->addStroke(stroke);
                }
            }
            // Escape drops a cut, and with none ends the mode; Enter keeps it.
            const bool whole = cut && cut->outlines().size() == 1;
            const bool stays = (whole && choice % 2 == 0) || cut.has_value();
            if (whole && choice % 2 == 0) {
                QTest::keyClick(m_form->ScrollBox1, Qt::Key_Return);
                const QList<TPoint> outline = SimplifyOutline(cut->outlines().front().points, 1.0);
                QList<QPair<QString, QString>> texts;
                for (const TPoint q : outline)
                    texts.append({QString::number(q.X + m.offsetX), QString::number(q.Y + m.offsetY)});
                m.clickAll(texts, true, true);
                ++m.cutouts;
            } else {
                QTest::keyClick(m_form->ScrollBox1, Qt::Key_Escape);
            }
            if (m_form->Objectuitsnijden1->isChecked() != stays)
                m_mismatch = QStringLiteral("cutout: the mode is %1 after the key").arg(stays ? "off" : "on");
            if (m_form->Objectuitsnijden1->isChecked())
                m_form->Objectuitsnijden1->trigger();
            break;
        }
        case TAct::NewOutline:
            m_form->Nieuweomtrek1->trigger();
            m.newOutline();
            break;
        case TAct::RemoveOutline:
            // With one outline the command is off and does nothing.
            m_form->Omtrekverwijderen1->trigger();
            m.removeOutline();
            break;
        case TAct::Rename: {
            // The name typed into the question, OK pressed; a refused name
            // says why in the error box and changes nothing.
            const QString name = QLatin1String(OutlineNames[std::clamp(x.a, 0, int(std::size(OutlineNames)) - 1)]);
            bool asked = false;
            QTimer::singleShot(0, [&] {
                // The dialog asks name and label; the name typed, the label
                // left as it is.
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                auto* field = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("Edit_Naam")) : nullptr;
                if (!field)
                    return;
                asked = field->text() == m.cur().name;
                field->setText(name);
                dialog->accept();
            });
            m_form->Omtrekhernoemen1->trigger();
            const QString error = m.rename(name);
            if (!asked)
                m_mismatch = QStringLiteral("rename: no question showing the current name");
            if (m_errors->join(u'|') != error)
                m_mismatch = QStringLiteral("rename: messages %1, model %2").arg(m_errors->join(u'|'), error);
            m_errors->clear();
            break;
        }
        case TAct::Hole:
            m_form->Gat1->trigger();
            m.setHole(!m.cur().hole);
            break;
        case TAct::CloseOutline:
            m_form->Omtreksluiten1->trigger();
            m.close();
            break;
        case TAct::SelectOutline:
            // A row of the panel chosen (the panel shows with two outlines).
            if (x.a < m_form->ListBox_Omtrekken->count())
                m_form->ListBox_Omtrekken->setCurrentRow(x.a);
            m.selectOutline(x.a < int(m.shapes.size()) ? x.a : -1);
            break;
        case TAct::StepOutline: {
            // Ctrl+PageDown or Ctrl+PageUp wherever the focus is.
            QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : m_form;
            QTest::keyClick(focus, x.a > 0 ? Qt::Key_PageDown : Qt::Key_PageUp, Qt::ControlModifier);
            const int n = int(m.shapes.size());
            if (n > 1)
                m.switchTo(((m.current + (x.a > 0 ? 1 : -1)) % n + n) % n);
            break;
        }
        case TAct::Snap:
            m_form->Aanpuntenvastklikken1->trigger();
            m.snapping = !m.snapping;
            break;
        case TAct::Hide:
            // The current outline hidden or shown: it takes no presses while hidden.
            m_form->Omtrekverbergen1->trigger();
            m.cur().hidden = !m.cur().hidden;
            break;
        case TAct::Pan: {
            // A drag with the middle button, or the left one with Space held,
            // moves the view and reaches nothing else: the model stays. The
            // middle press anchors the band where it went down, as any press
            // does outside the edit mode; with Space held nothing is anchored.
            show({x.b, x.c});
            const bool space = x.a == 1;
            const Qt::MouseButton button = space ? Qt::LeftButton : Qt::MiddleButton;
            if (space) {
                m_form->ScrollBox1->setFocus();
                QKeyEvent held(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
                QApplication::sendEvent(m_form->ScrollBox1, &held);
            } else {
                moveTo({x.b, x.c});
                m.pointer({x.b, x.c});
            }
            const TRegistrationState before = m_form->state();
            send(QEvent::MouseButtonPress, {x.b, x.c}, button, button);
            const TRegistrationState& after = m_form->state();
            const bool anchors = !space && !m.editing;
            if (anchors ? !(after.RubberBandActive && after.RubberAnchor == TPoint{x.b, x.c})
                        : !(after.RubberBandActive == before.RubberBandActive && after.RubberAnchor == before.RubberAnchor))
                m_mismatch = QStringLiteral("pan: band anchored at %1,%2 (%3)")
                                 .arg(after.RubberAnchor.X)
                                 .arg(after.RubberAnchor.Y)
                                 .arg(after.RubberBandActive);
            send(QEvent::MouseMove, {x.b + x.d, x.c + x.d / 2}, Qt::NoButton, button);
            send(QEvent::MouseButtonRelease, {x.b + x.d, x.c + x.d / 2}, button, Qt::NoButton);
            if (space) {
                QKeyEvent let(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
                QApplication::sendEvent(m_form->ScrollBox1, &let);
            }
            break;
        }
        case TAct::Fit: {
            // Passend, by its command or by Ctrl+0 wherever the focus is.
            if (x.a == 0) {
                m_form->Passend1->trigger();
            } else {
                QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : m_form;
                QTest::keyClick(focus, Qt::Key_0, Qt::ControlModifier);
            }
            m.fit(m_form->ScrollBox1->maximumViewportSize());
            break;
        }
        case TAct::Kept: {
            // "Vorig werk terughalen": the chooser lists the kept works, newest
            // first; a row chosen and Terughalen, or Annuleren. Off while
            // nothing is kept.
            bool shown = false;
            QTimer::singleShot(0, [&] {
                QWidget* dialog = QApplication::activeModalWidget();
                if (!dialog || dialog->objectName() != QLatin1String("VorigWerkDialog"))
                    return;
                shown = true;
                auto* list = dialog->findChild<QListWidget*>(QStringLiteral("ListBox_VorigWerk"));
                QStringList rows, modelRows;
                for (int i = 0; list && i < list->count(); ++i)
                    rows << list->item(i)->text().section(QStringLiteral(" \u2014 "), 0, 1);
                for (const TModel::TKeptWork& k : m.kept)
                    modelRows << TModel::keptRow(k);
                if (rows != modelRows)
                    m_mismatch = QStringLiteral("kept works: %1, model %2").arg(rows.join(u'|'), modelRows.join(u'|'));
                if (list && list->count() > 0)
                    list->setCurrentRow(x.a % list->count());
                dialog->findChild<QPushButton*>(x.b == 0 ? QStringLiteral("Terughalen") : QStringLiteral("Annuleren"))->click();
            });
            m_form->Vorigwerkterughalen1->trigger();
            if (shown != !m.kept.isEmpty())
                m_mismatch = QStringLiteral("kept works: the chooser %1").arg(shown ? "shown" : "not shown");
            if (shown && x.b == 0)
                m.bringBack(x.a % int(m.kept.size()));
            break;
        }
        case TAct::Dock: {
            // The options toolbar dragged by its handle: floated over the
            // picture, docked on the left, or back at the top. Nothing the
            // rules keep changes, and the pickers show what they showed.
            const QPoint targets[] = {
                m_form->ScrollBox1->mapToGlobal(m_form->ScrollBox1->rect().center()),
                m_form->DockHost->mapToGlobal(QPoint(2, m_form->DockHost->height() / 2)),
                m_form->Toolbar97_Standaard->mapToGlobal(
                    QPoint(m_form->Toolbar97_Standaard->width() + 40, m_form->Toolbar97_Standaard->height() / 2)),
            };
            DragToolbar(m_form->Toolbar97_Opties, targets[std::clamp(x.a, 0, 2)]);
            // The dock change is checked once the drag has settled.
            for (int i = 0; i < 3; ++i)
                QApplication::processEvents();
            break;
        }
        }
    }

    void newPicture(int width, int height)
    {
        TModel& m = m_model;
        m.width = width;
        m.height = height;
        m.zoomIndex = 0, m.zoomNum = 1, m.zoomDen = 1, m.zoomFitted = false;
        m.base = QImage(m.width, m.height, QImage::Format_RGB32);
        m.base.fill(Qt::white);
        m.palette.clear();
        m.pictureFile.clear();
    }

    QString compare(bool checkPixels)
    {
        const TModel& m = m_model;
        QStringList wrong;
        const auto expect = [&](const char* what, const auto& actual, const auto& expected) {
            if (!(actual == expected))
                wrong << QStringLiteral("%1: %2, model %3").arg(QLatin1String(what), QVariant(actual).toString(),
                                                               QVariant(expected).toString());
        };
        expect("comma list", m_form->Memo1->text(), m.cur().comma);
        expect("assignment list", m_form->Memo2->text(), m.cur().pairs);
        expect("PointIndex", m_form->state().PointIndex, m.pointIndex);
        const auto panel = [&](int i) { return m_form->StatusBar1->panelText(i); };
        expect("panel 0", panel(0), m.panel0);
        expect("panel 1", panel(1), m.panel1);
        expect("panel 2", panel(2), QStringLiteral("Nulpunt X : %1").arg(m.offsetX));
        expect("panel 3", panel(3), QStringLiteral("Nulpunt Y : %1").arg(m.offsetY));
        expect("panel 4", panel(4), QStringLiteral("Breedte : %1").arg(m.width));
        expect("panel 5", panel(5), QStringLiteral("Hoogte : %1").arg(m.height));
        expect("panel 6", panel(6), m.zoomPanel());
        expect("origin X field", m_form->SpinEdit3->lineEdit()->text(), m.offsetText[0]);
        expect("origin Y field", m_form->SpinEdit4->lineEdit()->text(), m.offsetText[1]);
        expect("undo enabled", m_form->Ongedaanmaken1->isEnabled(), m.undoEnabled());
        expect("redo enabled", m_form->Opnieuw1->isEnabled(), m.editing && !m.redoEdits.isEmpty());
        expect("copy enabled", m_form->Kopiren1->isEnabled(), m.copyEnabled());
        expect("edge ticked", m_form->Randen1->isChecked(), m.edge);
        expect("line ticked", m_form->Lijn1->isChecked(), m.line);
        expect("cross ticked", m_form->Kruis1->isChecked(), m.cross);
        expect("edit ticked", m_form->Puntenbewerken1->isChecked(), m.editing);
        expect("trace ticked", m_form->Omtrekzoeken1->isChecked(), false);
        expect("selected point", m_form->session().selectedPoint(), m.selected);
        expect("comma list read-only", m_form->Memo1->isReadOnly(), m.editing);
        expect("questions asked", m_asked, m.asked);
        expect("pickers enabled", m_form->ComboBox1->isEnabled() && m_form->ComboBox2->isEnabled(), m.line);
        expect("colour picker", m_form->ComboBox1->currentIndex(), m.colour);
        expect("width picker", m_form->ComboBox2->currentIndex(), m.penWidth);
        expect("zoom picker", m_form->ComboBox_Schaal->currentIndex(), m.zoomIndex);
        expect("picture width", m_form->picture().image().width(), m.width);
        expect("picture height", m_form->picture().image().height(), m.height);
        expect("clipboard", QApplication::clipboard()->text(), m.clipboard);
        // The outlines: each one's name, role, closing, points and lists;
        // the points several hold as one; the panel; the commands' state.
        const TRegistrationSession& session = m_form->session();
        expect("outlines", session.outlineCount(), int(m.shapes.size()));
        expect("current outline", session.currentOutline(), m.current);
        QHash<quint64, quint64> shares; // the model's share numbers to the session's
        for (int o = 0; o < std::min(session.outlineCount(), int(m.shapes.size())); ++o) {
            const TOutline& outline = session.outlineAt(o);
            const TShape& shape = m.shapes[o];
            const QString at = QStringLiteral(" of outline %1").arg(o);
            if (outline.name() != shape.name || outline.hole() != shape.hole || outline.closed() != shape.closing.has_value())
                wrong << QStringLiteral("outline %1: %2 %3 %4, model %5 %6 %7")
                             .arg(o)
                             .arg(outline.name())
                             .arg(outline.hole())
                             .arg(outline.closed())
                             .arg(shape.name)
                             .arg(shape.hole)
                             .arg(shape.closing.has_value());
            if (o != m.current) {
                if (session.commaListOf(o).text() != shape.comma)
                    wrong << QStringLiteral("comma list") + at;
                if (session.assignmentListOf(o).text() != shape.pairs)
                    wrong << QStringLiteral("assignment list") + at;
            }
            QList<TPoint> points;
            for (const TRecord& r : shape.points)
                points.append(r.at);
            if (outline.points() != points)
                wrong << QStringLiteral("points") + at;
            for (int i = 0; i < std::min(outline.size(), int(shape.points.size())); ++i) {
                const quint64 mine = shape.points[i].share;
                const quint64 theirs = outline[i].share;
                if ((mine == 0) != (theirs == 0) || (mine != 0 && shares.value(mine, theirs) != theirs)) {
                    wrong << QStringLiteral("point %1%2 shared %3, model %4").arg(i).arg(at).arg(theirs).arg(mine);
                    break;
                }
                if (mine != 0)
                    shares.insert(mine, theirs);
            }
        }
        QStringList rows, modelRows;
        for (int i = 0; i < m_form->ListBox_Omtrekken->count(); ++i)
            rows << m_form->ListBox_Omtrekken->item(i)->text();
        for (const TShape& shape : m.shapes) {
            const qsizetype n = shape.points.size();
            modelRows << QStringLiteral("%1 \u2014 %2 \u2014 %3 %4%5")
                             .arg(shape.name, shape.hole ? QStringLiteral("Gat") : QStringLiteral("Vorm"))
                             .arg(n)
                             .arg(n == 1 ? QStringLiteral("punt") : QStringLiteral("punten"))
                             .arg(shape.closing ? QStringLiteral(", gesloten") : QString());
        }
        expect("outline rows", rows.join(u'|'), modelRows.join(u'|'));
        expect("outline row chosen", m_form->ListBox_Omtrekken->currentRow(), m.current);
        expect("outline panel shown", !m_form->DockOmtrekken->isHidden(), m.shapes.size() > 1);
        expect("hole ticked", m_form->Gat1->isChecked(), m.cur().hole);
        expect("close enabled", m_form->Omtreksluiten1->isEnabled(), m.canClose());
        expect("remove outline enabled", m_form->Omtrekverwijderen1->isEnabled(), m.shapes.size() > 1);
        expect("landing ticked", m_form->Aanpuntenvastklikken1->isChecked(), m.snapping);
        expect("set picture shown", m_form->setPicture(), m.setOpen ? m.setIndex : -1);
        if (m.inSetPicture)
            expect("done ticked", m_form->Klaar1->isChecked(), m.setDone.contains(m.setIndex));
        expect("hidden ticked", m_form->Omtrekverbergen1->isChecked(), m.cur().hidden);
        expect("kept works enabled", m_form->Vorigwerkterughalen1->isEnabled(), !m.kept.isEmpty());
        for (int o = 0; o < m.shapes.size() && o < m_form->session().outlineCount(); ++o)
            expect("outline hidden", m_form->session().outlineHidden(o), m.shapes[o].hidden);
        const bool region = std::any_of(m.shapes.begin(), m.shapes.end(),
                                        [](const TShape& s) { return !s.hole && s.points.size() >= 3; });
        expect("region enabled", m_form->Vormbekijken1->isEnabled(), region);
        if (!m_mismatch.isEmpty()) {
            wrong << m_mismatch;
            m_mismatch.clear();
        }
        if (checkPixels && wrong.isEmpty()) {
            const QImage expected = m.picture();
            const QImage actual = m_form->picture().image().convertToFormat(QImage::Format_RGB32);
            for (int y = 0; y < m.height && wrong.isEmpty(); ++y)
                for (int x = 0; x < m.width; ++x)
                    if (actual.pixel(x, y) != expected.pixel(x, y)) {
                        wrong << QStringLiteral("pixel %1,%2: %3, model %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(actual.pixel(x, y), 8, 16)
                                     .arg(expected.pixel(x, y), 8, 16);
                        break;
                    }
        }
        if (!m_errors->isEmpty())
            wrong << QStringLiteral("error box: ") + m_errors->join(u'|');
        return wrong.join(QStringLiteral("; "));
    }

    // Answers the next modal file dialog with a file name.
    void answer(const QString& fileName)
    {
        QTimer::singleShot(0, [fileName] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                dialog->selectFile(fileName);
                static_cast<QDialog*>(dialog)->accept();
            }
        });
    }
    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TForm1* m_form;
    QStringList* m_errors;
    const TMonkeyFiles& m_files;
    TModel m_model;
    QString m_mismatch; // what a saved file showed, for compare()
    bool m_answer = false; // to the question about typed lists
    int m_asked = 0;
};

// The next action, chosen by the generator from what the window shows: the
// overlay's size for positions, the pickers for what can be chosen, and in
// the edit mode the handles and segments, so that presses take points.
TAction Generate(QRandomGenerator& random, TForm1& form)
{
    const QSize shown = form.ScrollBox1->PaintBox1->size();
    const auto inside = [&] {
        // Mostly anywhere, now and then on the edge pixels.
        if (random.bounded(8) == 0)
            return QPoint(random.bounded(2) ? 0 : shown.width() - 1, random.bounded(shown.height()));
        return QPoint(random.bounded(shown.width()), random.bounded(shown.height()));
    };
    const auto jitter = [&](int r) { return QPoint(int(random.bounded(2 * r + 1)) - r, int(random.bounded(2 * r + 1)) - r); };
    const TRegistrationSession& session = form.session();
    const bool editing = session.editing();
    const QList<TPoint>& points = session.points();
    const auto centre = [&](TPoint p) {
        const TPoint c = form.ScrollBox1->mapping().pixelCentre(p);
        return QPoint(c.X, c.Y);
    };
    const auto handle = [&](int i) { return centre(points[i]); };
    // Near another outline's point or segment: where clicks land on it,
    // and presses in the edit mode take its points.
    const auto nearOther = [&]() -> std::optional<QPoint> {
        const int others = session.outlineCount() - 1;
        if (others < 1)
            return std::nullopt;
        int o = int(random.bounded(others));
        o += o >= session.currentOutline() ? 1 : 0;
        const QList<TPoint>& theirs = session.outlineAt(o).points();
        if (theirs.isEmpty())
            return std::nullopt;
        const int i = int(random.bounded(int(theirs.size())));
        if (theirs.size() >= 2 && random.bounded(2) == 0)
            return (centre(theirs[i]) + centre(theirs[(i + 1) % theirs.size()])) / 2 + jitter(5);
        return centre(theirs[i]) + jitter(5);
    };
    // In the edit mode: on or near a handle mostly, else anywhere; while
    // registering, now and then near another outline.
    const auto onPoint = [&] {
        if (random.bounded(4) == 0)
            if (const std::optional<QPoint> near = nearOther())
                return *near;
        if (!editing || points.isEmpty() || random.bounded(4) == 0)
            return inside();
        return handle(int(random.bounded(int(points.size())))) + jitter(4);
    };
    const auto onSegment = [&] {
        if (!editing || points.size() < 2 || random.bounded(4) == 0)
            return inside();
        const int i = 1 + int(random.bounded(int(points.size()) - 1));
        return (handle(i - 1) + handle(i)) / 2 + jitter(3);
    };
    // Beyond any edge of the picture, straight out from `from`: left,
    // above, right or below.
    const auto beyond = [&](QPoint from) {
        const int side = int(random.bounded(4));
        const int x = side == 0 ? -1 - int(random.bounded(40)) : side == 2 ? shown.width() + int(random.bounded(40)) : from.x();
        const int y = side == 1 ? -1 - int(random.bounded(40)) : side == 3 ? shown.height() + int(random.bounded(40)) : from.y();
        return QPoint(x, y);
    };
    // Where a drag ends: a short way (within the drag distance, now and
    // then), anywhere, or beyond an edge.
    const auto dragEnd = [&](QPoint from) {
        switch (random.bounded(4)) {
        case 0: return from + jitter(6);
        case 1: return from + jitter(40);
        case 2: return inside();
        default: return beyond(from);
        }
    };
    TAction a;
    // How often each action comes: registering, or, while points are
    // edited, mostly the edit mode's own presses, keys, undos and redos.
    static constexpr std::pair<int, TAct> registering[] = {
        {180, TAct::Move},     {200, TAct::Click},      {25, TAct::DragOut},   {60, TAct::Drag},
        {40, TAct::CtrlDrag},  {70, TAct::Undo},        {20, TAct::Redo},      {50, TAct::EditMode},
        {18, TAct::Clear},     {18, TAct::New},         {8, TAct::NewTyped},   {25, TAct::Edge},
        {25, TAct::Line},      {8, TAct::Cross},        {25, TAct::OffsetX},   {25, TAct::OffsetY},
        {12, TAct::OffsetTyped}, {25, TAct::Zoom},      {15, TAct::Wheel},     {25, TAct::Colour},
        {25, TAct::Width},     {15, TAct::Tab},         {15, TAct::CopyAll},   {30, TAct::Type},
        {30, TAct::Open},      {8, TAct::CopyJson},     {10, TAct::CopyAs},    {6, TAct::Export},
        {7, TAct::SaveList},   {6, TAct::SavePicture},  {3, TAct::Dock},      {10, TAct::Trace},
        {14, TAct::NewOutline}, {7, TAct::RemoveOutline}, {6, TAct::Rename},   {8, TAct::Hole},
        {10, TAct::CloseOutline}, {12, TAct::SelectOutline}, {8, TAct::StepOutline}, {3, TAct::Snap},
        {6, TAct::Cutout},     {12, TAct::Set},         {8, TAct::Hide},         {10, TAct::Pan},
        {8, TAct::Fit},        {10, TAct::Kept},
    };
    static constexpr std::pair<int, TAct> whileEditing[] = {
        {100, TAct::Move},     {120, TAct::Click},      {10, TAct::DragOut},   {150, TAct::Drag},
        {90, TAct::CtrlDrag},  {15, TAct::DragCancel},  {150, TAct::Key},      {60, TAct::Undo},
        {40, TAct::Redo},      {10, TAct::EditMode},    {4, TAct::Clear},      {4, TAct::New},
        {2, TAct::NewTyped},   {5, TAct::Edge},         {5, TAct::Line},       {2, TAct::Cross},
        {5, TAct::OffsetX},    {5, TAct::OffsetY},      {3, TAct::OffsetTyped}, {25, TAct::Zoom},
        {10, TAct::Wheel},     {5, TAct::Colour},       {5, TAct::Width},      {5, TAct::Tab},
        {10, TAct::CopyAll},   {5, TAct::Type},         {6, TAct::Open},       {5, TAct::CopyJson},
        {8, TAct::CopyAs},     {3, TAct::Export},       {4, TAct::SaveList},   {3, TAct::SavePicture},
        {1, TAct::Dock},       {3, TAct::Trace},        {5, TAct::NewOutline}, {4, TAct::RemoveOutline},
        {2, TAct::Rename},     {4, TAct::Hole},         {4, TAct::CloseOutline}, {10, TAct::SelectOutline},
        {6, TAct::StepOutline}, {1, TAct::Snap}, {2, TAct::Cutout}, {4, TAct::Set},
        {5, TAct::Hide}, {8, TAct::Pan}, {4, TAct::Fit}, {3, TAct::Kept},
    };
    const auto pick = [&](const auto& weights) {
        int total = 0;
        for (const auto& [weight, act] : weights)
            total += weight;
        int roll = int(random.bounded(total));
        for (const auto& [weight, act] : weights) {
            if (roll < weight)
                return act;
            roll -= weight;
        }
        return TAct::Move;
    };
    a.act = editing ? pick(whileEditing) : pick(registering);
    // The edit mode's keys and cancelled drags only while it is on.
    if (!editing && (a.act == TAct::Key || a.act == TAct::DragCancel))
        a.act = TAct::Click;
    switch (a.act) {
    case TAct::Move: {
        const QPoint p = inside();
        a.a = p.x();
        a.b = p.y();
        break;
    }
    case TAct::Fit:
        a.a = int(random.bounded(2)); // the command, or Ctrl+0
        break;
    case TAct::Kept:
        a.a = int(random.bounded(10)); // the row, of as many as there are
        a.b = random.bounded(5) == 0 ? 1 : 0; // Annuleren now and then
        break;
    case TAct::Pan: {
        const QPoint p = inside();
        a.a = int(random.bounded(2)); // the middle button, or Space and the left
        a.b = p.x();
        a.c = p.y();
        a.d = int(random.bounded(121)) - 60;
        break;
    }
    case TAct::Click: {
        const QPoint p = onPoint();
        a.a = p.x();
        a.b = p.y();
        break;
    }
    case TAct::DragOut: {
        const QPoint p = inside();
        const QPoint out = beyond(p);
        a.a = p.x();
        a.b = p.y();
        a.c = out.x();
        a.d = out.y();
        break;
    }
    case TAct::Drag:
    case TAct::DragCancel:
    case TAct::CtrlDrag: {
        const QPoint from = a.act == TAct::CtrlDrag ? onSegment() : onPoint();
        const QPoint to = dragEnd(from);
        a.a = from.x();
        a.b = from.y();
        a.c = to.x();
        a.d = to.y();
        break;
    }
    case TAct::Key:
        // Escape, which ends the mode, now and then only.
        a.a = random.bounded(24) == 0 ? EscapeKey : int(random.bounded(EscapeKey));
        a.b = random.bounded(4) == 0 ? 1 : 0;
        break;
    case TAct::EditMode:
        a.a = int(random.bounded(2));
        break;
    case TAct::New:
        // Small mostly, so that the pixels are checked often; the limits too.
        a.a = random.bounded(10) == 0 ? int(random.bounded(2)) * 980 + 20 : 20 + int(random.bounded(61));
        a.b = random.bounded(10) == 0 ? int(random.bounded(2)) * 980 + 20 : 20 + int(random.bounded(61));
        break;
    case TAct::OffsetX:
    case TAct::OffsetY:
        a.a = random.bounded(6) == 0 ? (random.bounded(2) ? 500 : -500) : int(random.bounded(61)) - 30;
        break;
    case TAct::OffsetTyped: {
        static const QStringList texts{QStringLiteral("-"),    QString(),           QStringLiteral("999"),
                                       QStringLiteral("-999"), QStringLiteral("+7"), QStringLiteral("-0"),
                                       QStringLiteral("12a"),  QStringLiteral("5000"), QStringLiteral("-12345"),
                                       QStringLiteral("x")};
        a.a = int(random.bounded(2));
        const QPoint p = inside();
        a.b = p.x();
        a.c = p.y();
        a.text = texts[int(random.bounded(int(texts.size())))];
        break;
    }
    case TAct::Zoom:
        a.a = int(random.bounded(6));
        break;
    case TAct::Wheel: {
        const QPoint p = inside();
        a.a = random.bounded(2) ? 1 : -1;
        a.b = p.x();
        a.c = p.y();
        break;
    }
    case TAct::Colour:
        a.a = int(random.bounded(form.ComboBox1->count()));
        break;
    case TAct::Width:
        a.a = int(random.bounded(form.ComboBox2->count()));
        break;
    case TAct::Tab:
        a.a = int(random.bounded(2));
        break;
    case TAct::NewTyped: {
        static const QStringList texts{QStringLiteral("abc"), QStringLiteral("-5"), QStringLiteral("9999"),
                                       QStringLiteral("0"), QStringLiteral("45"), QStringLiteral("1000"),
                                       QStringLiteral("-"), QString()};
        a.text = texts[int(random.bounded(int(texts.size())))];
        break;
    }
    case TAct::Open:
        a.a = int(random.bounded(8));
        break;
    case TAct::Set:
        a.a = int(random.bounded(5));
        a.b = int(random.bounded(3));
        break;
    case TAct::CopyAs:
    case TAct::Export:
        a.a = int(random.bounded(int(OutlineFormats().size())));
        break;
    case TAct::Dock:
        a.a = int(random.bounded(3));
        break;
    case TAct::Rename:
        a.a = int(random.bounded(int(std::size(OutlineNames))));
        break;
    case TAct::SelectOutline:
        a.a = int(random.bounded(session.outlineCount() + 1)); // a row too many now and then
        break;
    case TAct::StepOutline:
        a.a = random.bounded(2) ? 1 : -1;
        break;
    case TAct::Trace: {
        const QPoint p = inside();
        a.a = p.x();
        a.b = p.y();
        static constexpr int tolerances[] = {0, 0, 10, 60, 255};
        a.c = tolerances[random.bounded(5)];
        a.d = int(random.bounded(8));
        break;
    }
    case TAct::Cutout: {
        const QPoint from = inside(), to = inside();
        a.a = from.x();
        a.b = from.y();
        a.c = to.x();
        a.d = to.y();
        break;
    }
    case TAct::Type: {
        static const QStringList texts{QStringLiteral("7"), QStringLiteral(",3"), QStringLiteral("abc"),
                                       QStringLiteral("12,34"), QStringLiteral(" "), QStringLiteral("-5,-6")};
        a.text = texts[int(random.bounded(int(texts.size())))];
        break;
    }
    default:
        break;
    }
    return a;
}

} // namespace

// A run begins with no kept works: the window it opens reads that there are
// none, and the model begins so.
void ForgetKeptWorks()
{
    QDir(TKeptWorks::folder()).removeRecursively();
}

// Where a seed's failing actions are written, shrunk or (after a crash) not.
QString ReplayPath(quint32 seed)
{
    return QDir::temp().filePath(QStringLiteral("zavik-monkey-%1.txt").arg(seed));
}

class TestMonkey : public QObject, public MainWindowDriver {
    Q_OBJECT
private slots:
    void initTestCase();
    void replaysOfFixedFailures();
    void randomActions();
    void killedAndRecovered();
    void childUntilKilled();
    void shrinkCrash();

private:
    TMonkeyFiles m_files;
    QTemporaryDir m_folder;
    // Runs the actions in a fresh window; the index of the first that
    // leaves the window unlike the model, or -1, and what differed.
    int run(const QList<TAction>& actions, QString* what = nullptr, int pixelEvery = 20);
    // Drops actions while `fails` still says so of what is left (by default:
    // a run here fails, at any step).
    QList<TAction> shrink(QList<TAction> actions, const std::function<bool(const QList<TAction>&)>& fails = {});
    QList<TAction> readReplay(const QString& path);
    void report(quint32 seed, int step, const QList<TAction>& failing, const QString& what);
};

namespace {
QtMessageHandler TestLibraryHandler = nullptr;
// The offscreen platform says at every floating of a toolbar that it cannot
// do what a window manager does; a soak would drown in it.
void QuietPlatform(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.startsWith(QLatin1String("This plugin does not support")))
        return;
    TestLibraryHandler(type, context, text);
}
} // namespace

void TestMonkey::initTestCase()
{
    TestLibraryHandler = qInstallMessageHandler(QuietPlatform);
    QVERIFY(m_folder.isValid());
    m_files.folder = m_folder.path();
    // A BMP of colours, a JPEG, a damaged file, a name that is not there;
    // their pixels as the window shows them once opened.
    QImage colours(60, 45, QImage::Format_RGB32);
    for (int y = 0; y < colours.height(); ++y)
        for (int x = 0; x < colours.width(); ++x)
            colours.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) & 0xFF));
    const TBitmap bitmap = BitmapOf(colours);
    m_files.bmp = m_folder.filePath(QStringLiteral("kleuren.bmp"));
    SaveBmpFile(bitmap, m_files.bmp);
    m_files.bmpPixels = colours;
    m_files.jpeg = m_folder.filePath(QStringLiteral("foto.jpg"));
    QFile jpeg(m_files.jpeg);
    QVERIFY(jpeg.open(QIODevice::WriteOnly));
    jpeg.write(MakeJpeg(TestPicture(50, 40), JpegKind::Baseline420));
    jpeg.close();
    m_files.jpegPixels = LoadPictureFile(TFilePath(m_files.jpeg)).image().convertToFormat(QImage::Format_RGB32);
    m_files.damaged = m_folder.filePath(QStringLiteral("kapot.bmp"));
    QFile damaged(m_files.damaged);
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("BM this is no bitmap");
    damaged.close();
    m_files.missing = m_folder.filePath(QStringLiteral("weg.bmp"));
    // BMPs of other depths and header forms, their colours none of the
    // pens': lines take the nearest.
    const auto kind = [&](const char* name, uint32_t headerSize, uint16_t bitCount, const QList<QRgb>& palette) {
        BmpFields fields;
        fields.headerSize = headerSize;
        fields.width = 30;
        fields.height = 20;
        fields.bitCount = bitCount;
        fields.palette = palette;
        TMonkeyFiles::TKind made{m_folder.filePath(QLatin1String(name)),
                                 QImage(fields.width, fields.height, QImage::Format_RGB32),
                                 palette};
        QList<QByteArray> rows;
        for (int y = 0; y < fields.height; ++y) {
            QByteArray row(fields.width * 4, '\0');
            for (int x = 0; x < fields.width; ++x) {
                if (palette.isEmpty()) {
                    const QRgb c = qRgb(x * 8, 255 - y * 12, (x * y * 5) & 0xFF);
                    row[4 * x] = char(qBlue(c));
                    row[4 * x + 1] = char(qGreen(c));
                    row[4 * x + 2] = char(qRed(c));
                    made.pixels.setPixel(x, y, c);
                    continue;
                }
                const int index = (x / 3 + y / 2) % int(palette.size());
                const int bit = x * bitCount;
                row[bit / 8] = char(row[bit / 8] | (index << (8 - bitCount - bit % 8)));
                made.pixels.setPixel(x, y, palette[index]);
            }
            rows << row.left((fields.width * bitCount + 7) / 8);
        }
        fields.pixels = Rows(rows);
        QFile file(made.name);
        if (file.open(QIODevice::WriteOnly) && file.write(BuildBmp(fields)) > 0)
            m_files.kinds << made;
        file.close();
    };
    QList<QRgb> sixteen, two{qRgb(20, 30, 120), qRgb(250, 240, 160)}, many;
    for (int i = 0; i < 16; ++i)
        sixteen << qRgb(i * 16 + 5, 250 - i * 13, (i * 37 + 60) % 256);
    for (int i = 0; i < 256; ++i)
        many << qRgb((i * 7 + 3) % 256, (i * 13 + 90) % 256, (i * 29 + 17) % 256);
    kind("zestien.bmp", 40, 4, sixteen);
    kind("twee.bmp", 12, 1, two);
    kind("veel.bmp", 124, 8, many);
    kind("diep.bmp", 108, 32, {});
    QCOMPARE(m_files.kinds.size(), 4);
    // A folder of three pictures of one size, numbers and a letter beyond
    // ASCII in their names.
    m_files.set = m_folder.filePath(QStringLiteral("map"));
    QDir().mkpath(m_files.set);
    const QStringList names{QStringLiteral("blad 10.bmp"), QStringLiteral("blad 2.bmp"), QStringLiteral("ézel.bmp")};
    for (qsizetype i = 0; i < names.size(); ++i) {
        QImage pixels(50, 40, QImage::Format_RGB32);
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x)
                pixels.setPixel(x, y, qRgb((x * 5 + int(i) * 70) & 0xFF, (y * 6) & 0xFF, 255 - x * 3));
        SaveBmpFile(BitmapOf(pixels), m_files.set + u'/' + names[i]);
    }
    m_files.setNames = ListPictures(m_files.set, false);
    QCOMPARE(m_files.setNames, (QStringList{QStringLiteral("blad 2.bmp"), QStringLiteral("blad 10.bmp"), QStringLiteral("ézel.bmp")}));
    for (const QString& name : m_files.setNames)
        m_files.setPixels << LoadPictureFile(TFilePath(m_files.set + u'/' + name)).image().convertToFormat(QImage::Format_RGB32);
}

int TestMonkey::run(const QList<TAction>& actions, QString* what, int pixelEvery)
{
    ForgetKeptWorks();
    if (!openWindow(QSize(900, 700)))
        return 0;
    QApplication::clipboard()->clear();
    TMonkey monkey(form, &errors, m_files);
    int failed = -1;
    for (qsizetype i = 0; i < actions.size() && failed < 0; ++i) {
        const QString wrong = monkey.step(actions[i], pixelEvery > 0 && (i % pixelEvery == 0 || i + 1 == actions.size()));
        if (!wrong.isEmpty()) {
            failed = int(i);
            if (what)
                *what = wrong;
        }
    }
    closeWindow();
    return failed;
}

QList<TAction> TestMonkey::shrink(QList<TAction> actions, const std::function<bool(const QList<TAction>&)>& fails)
{
    const auto stillFails = [&](const QList<TAction>& candidate) {
        return fails ? fails(candidate) : run(candidate, nullptr, 1) >= 0;
    };
    // Delta debugging: drop ever smaller chunks while the run still fails.
    int chunks = 2;
    while (actions.size() >= 2) {
        const qsizetype size = (actions.size() + chunks - 1) / chunks;
        bool dropped = false;
        for (qsizetype start = 0; start < actions.size(); start += size) {
            QList<TAction> without = actions.mid(0, start) + actions.mid(start + size);
            if (!without.isEmpty() && stillFails(without)) {
                actions = without;
                chunks = std::max(chunks - 1, 2);
                dropped = true;
                break;
            }
        }
        if (!dropped) {
            if (size == 1)
                break;
            chunks = int(std::min<qsizetype>(actions.size(), chunks * 2));
        }
    }
    return actions;
}

QList<TAction> TestMonkey::readReplay(const QString& path)
{
    QList<TAction> actions;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return actions;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.startsWith(u'#') || line.trimmed().isEmpty())
            continue;
        if (const std::optional<TAction> a = TAction::parse(line))
            actions.append(*a);
    }
    return actions;
}

void TestMonkey::report(quint32 seed, int step, const QList<TAction>& failing, const QString& what)
{
    QString text = QStringLiteral("# seed %1, step %2: %3\n").arg(seed).arg(step).arg(QString(what).replace(u'\n', QStringLiteral("\n# ")));
    for (const TAction& a : failing)
        text += a.line() + u'\n';
    const QString path = ReplayPath(seed);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text.toUtf8());
    qWarning("%s", qPrintable(QStringLiteral("Shrunk to %1 actions, written to %2 (replay with "
                                             "ZAVIK_MONKEY_REPLAY=%2):\n%3")
                                  .arg(failing.size())
                                  .arg(path, text)));
}

void TestMonkey::replaysOfFixedFailures()
{
    QStringList files;
    if (const QByteArray replay = qgetenv("ZAVIK_MONKEY_REPLAY"); !replay.isEmpty())
        files << QString::fromLocal8Bit(replay);
    if (const QByteArray folder = qgetenv("ZAVIK_MONKEY_DIR"); !folder.isEmpty()) {
        const QDir kept(QString::fromLocal8Bit(folder));
        for (const QString& name : kept.entryList({QStringLiteral("*.txt")}, QDir::Files))
            files << kept.filePath(name);
    }
    for (const QString& path : files) {
        const QList<TAction> actions = readReplay(path);
        QVERIFY2(!actions.isEmpty(), qPrintable(path));
        QString what;
        const int failed = run(actions, &what, 1);
        QVERIFY2(failed < 0, qPrintable(QStringLiteral("%1, step %2: %3").arg(path).arg(failed).arg(what)));
    }
}

void TestMonkey::randomActions()
{
    QList<quint32> seeds{1, 2, 3};
    int steps = 2000;
    if (const QByteArray seed = qgetenv("ZAVIK_MONKEY_SEED"); !seed.isEmpty())
        seeds = {seed.toUInt()};
    // ZAVIK_MONKEY_SEEDS=FIRST:COUNT, for the long runs.
    if (const QByteArray range = qgetenv("ZAVIK_MONKEY_SEEDS"); !range.isEmpty()) {
        seeds.clear();
        const quint32 first = range.split(':').value(0).toUInt();
        const quint32 count = range.split(':').value(1).toUInt();
        for (quint32 s = 0; s < count; ++s)
            seeds.append(first + s);
    }
    if (const QByteArray n = qgetenv("ZAVIK_MONKEY_STEPS"); !n.isEmpty())
        steps = n.toInt();
    qint64 actionsRun = 0, whileEditing = 0, edits[3] = {0, 0, 0}, undone = 0, redone = 0, traces = 0, traced = 0, questions = 0,
           outlineCommands = 0, snapped = 0, joined = 0, cutouts = 0, broughtBack = 0, fitted = 0;
    const auto started = std::chrono::steady_clock::now();
    for (const quint32 seed : seeds) {
        ForgetKeptWorks();
        QVERIFY(openWindow(QSize(900, 700)));
        QApplication::clipboard()->clear();
        QRandomGenerator random(seed);
        TMonkey monkey(form, &errors, m_files);
        QList<TAction> actions;
        QString wrong;
        // Each action is written down before it is done: a crash, which
        // leaves no shrinking, leaves them for shrinkCrash.
        QFile written(ReplayPath(seed));
        if (written.open(QIODevice::WriteOnly | QIODevice::Truncate))
            written.write(QStringLiteral("# seed %1: the actions up to a crash, not shrunk\n").arg(seed).toUtf8());
        for (int i = 0; i < steps && wrong.isEmpty(); ++i) {
            // Every run begins with a move, so that a click has a coordinate.
            TAction action = i == 0 ? TAction{TAct::Move, 1, 1, 0, 0, {}} : Generate(random, *form);
            actions.append(action);
            if (written.isOpen()) {
                written.write((action.line() + u'\n').toUtf8());
                written.flush();
            }
            wrong = monkey.step(action, i % 20 == 0 || i + 1 == steps);
            ++actionsRun;
        }
        written.close();
        if (wrong.isEmpty())
            written.remove();
        const TModel& m = monkey.model();
        whileEditing += m.whileEditing;
        for (int k = 0; k < 3; ++k)
            edits[k] += m.edits[k];
        undone += m.undone;
        redone += m.redone;
        traces += m.traces;
        questions += m.asked;
        traced += m.traced;
        outlineCommands += m.outlineCommands;
        snapped += m.snapped;
        joined += m.joined;
        cutouts += m.cutouts;
        broughtBack += m.broughtBack;
        fitted += m.fitted;
        closeWindow();
        if (!wrong.isEmpty()) {
            const int step = int(actions.size()) - 1;
            // Shrunk to what fails the same check, not to another fault met
            // on the way (a position beside a smaller picture, say).
            const QString check = wrong.section(u':', 0, 0);
            // Said before the shrinking, which replays the run many times:
            // a run that the test's time limit ends meanwhile still tells
            // what failed, and its actions are in the replay file.
            qWarning("seed %u, step %d: %s; shrinking the %lld actions in %s", seed, step, qPrintable(wrong),
                     qint64(actions.size()), qPrintable(ReplayPath(seed)));
            report(seed, step, shrink(actions, [&](const QList<TAction>& candidate) {
                       QString what;
                       return run(candidate, &what, 1) >= 0 && what.section(u':', 0, 0) == check;
                   }), wrong);
            QFAIL(qPrintable(QStringLiteral("seed %1, step %2: %3").arg(seed).arg(step).arg(wrong)));
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    qInfo("%lld actions in %.1f s: %.0f actions a second; %lld while points were edited: %lld moves, %lld inserts, "
          "%lld removals, %lld taken back, %lld redone; %lld outlines traced and registered, %lld points; %lld questions about typed lists; "
          "%lld outline commands; %lld clicks landed on another outline; %lld points dragged onto another outline's; "
          "%lld objects cut out and registered; %lld kept works brought back; %lld fits",
          actionsRun, seconds, double(actionsRun) / seconds, whileEditing, edits[0], edits[1], edits[2], undone, redone,
          traces, traced, questions, outlineCommands, snapped, joined, cutouts, broughtBack, fitted);
}

namespace {
QByteArray FileHash(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

// The autosave's writes a child said, in order: "written HASH" or "removed".
QStringList SaidWrites(const QByteArray& said)
{
    QStringList events;
    for (const QByteArray& line : said.split('\n'))
        if (line.startsWith("written ") || line == "removed")
            events << QString::fromLatin1(line);
    return events;
}
} // namespace

// The program killed (SIGKILL) at a random moment during random actions, then
// started again: the work it left is offered, reads whole, is the last one
// its autosave wrote (or one written after it was said, never an older one),
// and is restored.
void TestMonkey::killedAndRecovered()
{
    QTemporaryDir state;
    const QByteArray own = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
    struct Restore {
        QByteArray value;
        ~Restore() { qputenv("XDG_STATE_HOME", value); }
    } restore{own};
    QRandomGenerator random(2026);
    int recovered = 0;
    constexpr int Rounds = 8;
    for (int round = 1; round <= Rounds; ++round) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZAVIK_MONKEY_CHILD"), QString::number(round));
        env.insert(QStringLiteral("XDG_STATE_HOME"), state.path());
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("childUntilKilled")});
        QVERIFY(child.waitForStarted());
        // Until it has said at least one write, then a random moment more.
        QElapsedTimer waited;
        waited.start();
        QByteArray said;
        while (!said.contains("written") && waited.elapsed() < 60000 && child.state() == QProcess::Running) {
            child.waitForReadyRead(100);
            said += child.readAllStandardOutput();
        }
        QTest::qWait(int(random.bounded(1500)));
        // Killed while its work holds something to offer: when the last
        // write it said emptied the work, at the next write. Which actions
        // fit in the moment depends on the machine's load; under load most
        // rounds ended emptied, with nothing to recover.
        said += child.readAllStandardOutput();
        const auto emptied = [&] {
            const QStringList events = SaidWrites(said);
            return !events.isEmpty() && events.constLast() == QLatin1String("removed");
        };
        QElapsedTimer refilled;
        refilled.start();
        while (emptied() && refilled.elapsed() < 60000 && child.state() == QProcess::Running) {
            child.waitForReadyRead(100);
            said += child.readAllStandardOutput();
        }
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished());
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        said += child.readAllStandardOutput();
        const QStringList events = SaidWrites(said);
        QVERIFY2(!events.isEmpty(), said.constData());

        std::vector<TOrphanWork> orphans = FindOrphanWorks();
        QVERIFY(orphans.size() <= 1);
        if (orphans.empty())
            continue; // its last write emptied the work: nothing to offer
        const QString hash = QStringLiteral("written ") + QString::fromLatin1(FileHash(orphans[0].fileName));
        // The last write it said, or one after it that it had no time to say.
        QVERIFY2(hash == events.constLast() || !events.contains(hash), qPrintable(hash));
        QFile file(orphans[0].fileName);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const TWork work = ReadWork(file.readAll());
        orphans.clear(); // the offer takes the locks itself

        QVERIFY(openWindow(QSize(900, 700)));
        QTimer::singleShot(0, this, [] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            dialog->findChild<QPushButton*>(QStringLiteral("Herstellen"))->click();
        });
        form->offerRecovery();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        QCOMPARE(form->session().outlineCount(), int(work.outlines.size()));
        for (int o = 0; o < form->session().outlineCount(); ++o) {
            QCOMPARE(form->session().commaListOf(o).text(), work.outlines[size_t(o)].commaText);
            QCOMPARE(form->session().outlineAt(o).size(), int(work.outlines[size_t(o)].points.size()));
        }
        closeWindow();
        ++recovered;
    }
    qInfo("%d of %d programs killed mid-work recovered", recovered, Rounds);
    QVERIFY(recovered >= Rounds / 2);
}

// The program killedAndRecovered kills: random actions, saying every
// autosave it writes, until it is killed.
void TestMonkey::childUntilKilled()
{
    const QByteArray seed = qgetenv("ZAVIK_MONKEY_CHILD");
    if (seed.isEmpty())
        QSKIP("run by killedAndRecovered, to be killed");
    QVERIFY(openWindow(QSize(900, 700)));
    TWorkAutosave& autosave = form->autosave();
    autosave.setDelays(30, 150);
    connect(&autosave, &TWorkAutosave::written, this, [&autosave] {
        const QByteArray hash = FileHash(autosave.fileName());
        std::printf("%s\n", hash.isEmpty() ? "removed" : ("written " + hash).constData());
        std::fflush(stdout);
    });
    QRandomGenerator random(seed.toUInt());
    TMonkey monkey(form, &errors, m_files);
    QElapsedTimer running;
    running.start();
    for (int i = 0; running.elapsed() < 120000; ++i) {
        TAction action = i == 0 ? TAction{TAct::Move, 1, 1, 0, 0, {}} : Generate(random, *form);
        // A set's picture keeps its work in its own file, not the autosave
        // this run is about (tst_setwindow kills a set's window).
        while (action.act == TAct::Set)
            action = Generate(random, *form);
        monkey.step(action, false);
        QApplication::processEvents();
    }
    QFAIL("not killed");
}

// ZAVIK_MONKEY_SHRINK=FILE: the actions in FILE, which crash the program (a
// signal, or a sanitizer's report), are shrunk to the fewest that still crash
// it the same way (the sanitizer's kind of error and the first place in the
// program's own code it names), each try replayed in a process of its own;
// the result is written beside FILE (".shrunk").
void TestMonkey::shrinkCrash()
{
    constexpr int SanitizerExit = 86;
    const QString path = QString::fromLocal8Bit(qgetenv("ZAVIK_MONKEY_SHRINK"));
    if (path.isEmpty())
        QSKIP("set ZAVIK_MONKEY_SHRINK to a replay file that crashes");
    QList<TAction> actions = readReplay(path);
    QVERIFY2(!actions.isEmpty(), qPrintable(path));
    const QString tried = path + QStringLiteral(".try");
    int tries = 0;
    QString first; // how the whole list crashes
    const auto fails = [&](const QList<TAction>& candidate) {
        QFile file(tried);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        for (const TAction& a : candidate)
            file.write((a.line() + u'\n').toUtf8());
        file.close();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZAVIK_MONKEY_REPLAY"), tried);
        env.remove(QStringLiteral("ZAVIK_MONKEY_DIR"));
        env.remove(QStringLiteral("ZAVIK_MONKEY_SHRINK"));
        // A sanitizer's report ends the replay with a status of its own, told
        // apart from a check that failed.
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
            const QString key = QLatin1String(name);
            const QString own = env.value(key);
            env.insert(key, (own.isEmpty() ? QString() : own + u':') + QStringLiteral("exitcode=%1").arg(SanitizerExit));
        }
        child.setProcessEnvironment(env);
        child.setStandardOutputFile(QProcess::nullDevice());
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("replaysOfFixedFailures")});
        child.waitForFinished(-1);
        ++tries;
        if (child.exitStatus() != QProcess::CrashExit && child.exitCode() != SanitizerExit)
            return false;
        const QString report = QString::fromLocal8Bit(child.readAllStandardError());
        static const QRegularExpression kind(QStringLiteral("ERROR: \\w+Sanitizer: ([\\w-]+)"));
        static const QRegularExpression own(QStringLiteral("#\\d+ 0x[0-9a-f]+ in (.+) \\.\\./\\.\\./(?!\\.\\./)"));
        const QString crash = kind.match(report).captured(1) + u' ' + own.match(report).captured(1);
        if (first.isEmpty())
            first = crash;
        return crash == first;
    };
    QVERIFY2(fails(actions), "the actions do not fail");
    qInfo("the crash: %s", qPrintable(first));
    actions = shrink(actions, fails);
    QFile out(path + QStringLiteral(".shrunk"));
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const TAction& a : actions)
        out.write((a.line() + u'\n').toUtf8());
    qInfo("%lld actions still fail after %d tries: %s", qint64(actions.size()), tries, qPrintable(out.fileName()));
}

QTEST_MAIN(TestMonkey)
#include "tst_monkey.moc"
