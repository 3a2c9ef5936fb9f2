// Random user actions against a model. A seeded generator drives the real
// window (offscreen) through pointer moves, clicks, presses dragged out of
// the picture, undo, clear, new bitmaps (sizes set and typed), opening a
// BMP, a JPEG, a damaged file and a missing name, saving the shown list and
// the picture (read back), copying the comma list as JSON, the three toggles, origin offsets, zoom by the
// picker and by Ctrl+wheel, the pen pickers, the tabs, copying and typing
// into the comma list. After every action the window is checked
// against a plain model written from the registration rules: both lists,
// PointIndex, status panels 0-6, what is enabled and ticked, the picture's
// size and, every few actions, its pixels against the reference rasteriser.
//
// ZAVIK_MONKEY_SEED (or ZAVIK_MONKEY_SEEDS=FIRST:COUNT) and
// ZAVIK_MONKEY_STEPS choose a run (unset: seeds 1 to 3, 2,000 actions each); ZAVIK_MONKEY_REPLAY=FILE replays a saved action list. A failure
// is shrunk to the fewest actions that still fail (delta debugging) and
// written as a replay file; every fixed failure's file stays in
// tests/monkey/ and is replayed here.
#include "document/BmpFile.h"
#include "document/PictureFile.h"
#include "registration/OutlineDrawing.h"
#include "support/JpegMaker.h"
#include "support/MainWindowDriver.h"
#include "support/ReferenceLine.h"
#include "ui/Memo.h"
#include "ui/Pickers.h"
#include "ui/SpinEdit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabWidget>
#include <QWheelEvent>
#include <chrono>

namespace {

enum class TAct {
    Move, Click, DragOut, Undo, Clear, New, NewTyped, Edge, Line, Cross, OffsetX, OffsetY, Zoom, Wheel, Colour,
    Width, Tab, CopyAll, Type, Open, SaveList, SavePicture, CopyJson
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
};

// One action, as a line of a replay file: its name and up to four numbers
// (positions in overlay pixels, sizes, indexes), or the text typed.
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
        return QStringLiteral("%1 %2 %3 %4 %5").arg(name).arg(a).arg(b).arg(c).arg(d);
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
            const QStringList numbers = line.section(u' ', 1).split(u' ', Qt::SkipEmptyParts);
            int* fields[] = {&action.a, &action.b, &action.c, &action.d};
            for (qsizetype i = 0; i < numbers.size() && i < 4; ++i)
                *fields[i] = numbers[i].toInt();
            return action;
        }
        return std::nullopt;
    }
};

constexpr int ZoomFactors[] = {1, 2, 3, 4, 6, 8};

struct TLine {
    TPoint from, to;
    int width;
    QRgb colour;
};

// The window as the rules say it must be after each action.
struct TModel {
    QString comma, pairs;
    int pointIndex = 0;
    bool undoDone = false, noPrevious = true, undoEnabled = false;
    TPoint last, previous;
    int width = 200, height = 200, zoomIndex = 0;
    bool edge = false, line = true, cross = true;
    int offsetX = 0, offsetY = 0;
    QString labelX = QStringLiteral("Label1"), labelY = QStringLiteral("Label2");
    QString panel0 = QStringLiteral("X : "), panel1 = QStringLiteral("Y : ");
    int colour = 0, penWidth = 0;
    QList<TLine> lines, snapshot;
    QString clipboard;
    QImage base; // the picture under the lines: white, or the file opened

    int zoom() const { return ZoomFactors[zoomIndex]; }
    bool copyEnabled() const { return !pairs.isEmpty(); }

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

    // The comma list as JSON, by the export's rules: lines end in CR LF,
    // LF or CR; blank lines are skipped; every other is two whole numbers
    // and a comma, spaces around them allowed. A bad line is the error text.
    QString json(QString* error) const
    {
        const QStringList lines = QString(comma).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n').split(u'\n');
        QStringList pairs;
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
            pairs << QStringLiteral("[%1, %2]").arg(x).arg(y);
        }
        return QStringLiteral("{\"width\": %1, \"height\": %2, \"points\": [%3]}\n")
            .arg(width)
            .arg(height)
            .arg(pairs.join(QStringLiteral(", ")));
    }

    void move(int x, int y)
    {
        // Division truncating toward zero, as the rules say.
        labelX = QString::number(offsetX + x / zoom());
        labelY = QString::number(offsetY + y / zoom());
        panel0 = QStringLiteral("X : ") + labelX;
        panel1 = QStringLiteral("Y : ") + labelY;
    }
    void click()
    {
        const int x = labelX.toInt();
        const int y = labelY.toInt();
        const QString i = QString::number(pointIndex);
        if (edge) {
            append(pairs, x > width / 2 ? QStringLiteral("Punten[%1].X:=Width-%2;").arg(i).arg(width - x)
                                        : QStringLiteral("Punten[%1].X:=Left+%2;").arg(i).arg(x));
            append(pairs, y > height / 2 ? QStringLiteral("Punten[%1].Y:=Height-%2;").arg(i).arg(height - y)
                                         : QStringLiteral("Punten[%1].Y:=Top+%2;").arg(i).arg(y));
            append(comma, labelX + u',' + labelY);
        } else {
            append(comma, labelX + u',' + labelY);
            append(pairs, QStringLiteral("Punten[%1].X:=%2;").arg(i, labelX));
            append(pairs, QStringLiteral("Punten[%1].Y:=%2;").arg(i, labelY));
        }
        ++pointIndex;
        previous = last;
        last = TPoint{x - offsetX, y - offsetY};
        snapshot = lines;
        if (line && !noPrevious)
            lines.append({previous, last, penWidth + 1, RgbOfColor(ColorOfIndex(colour))});
        noPrevious = false;
        undoDone = false;
        undoEnabled = true;
    }
    void undo()
    {
        if (undoDone || !undoEnabled)
            return;
        last = previous;
        lines = snapshot;
        removeLast(comma);
        removeLast(pairs);
        removeLast(pairs);
        --pointIndex;
        undoDone = true;
        undoEnabled = false;
        if (pairs.count(QStringLiteral("\r\n")) < 2)
            noPrevious = true;
    }
    void reset()
    {
        comma.clear();
        pairs.clear();
        pointIndex = 0;
        noPrevious = true;
        undoEnabled = false;
        lines.clear();
    }
};

// The files a run opens and saves into, made once in a folder of its own.
struct TMonkeyFiles {
    QString folder, bmp, jpeg, damaged, missing;
    QImage bmpPixels, jpegPixels; // as the window shows them once opened
};

class TMonkey {
public:
    TMonkey(TForm1* form, QStringList* errors, const TMonkeyFiles& files)
        : m_form(form), m_errors(errors), m_files(files)
    {
        m_model.base = QImage(200, 200, QImage::Format_RGB32);
        m_model.base.fill(Qt::white);
    }

    // Does the action to the window and to the model; returns what differs
    // afterwards, or nothing.
    QString step(const TAction& action, bool checkPixels)
    {
        doAction(action);
        return compare(checkPixels);
    }

private:
    TPaintBox* overlay() const { return m_form->ScrollBox1->PaintBox1; }

    // Where the generator's position lies on the overlay, brought into view
    // first, as a user scrolls to what they point at.
    void show(QPoint p) { m_form->ScrollBox1->ensureVisible(p.x(), p.y(), 2, 2); }

    // A pointer event straight to the overlay at an exact position: routed
    // through the window, a scroll still settling could move it by pixels.
    void send(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent event(type, QPointF(p), overlay()->mapToGlobal(QPointF(p)), button, held, Qt::NoModifier);
        QApplication::sendEvent(overlay(), &event);
    }
    void moveTo(QPoint p, Qt::MouseButtons held = Qt::NoButton) { send(QEvent::MouseMove, p, Qt::NoButton, held); }

    void doAction(const TAction& x)
    {
        TModel& m = m_model;
        // A position from another run's picture (a shrunk replay) that lies
        // off this one is no action at all.
        const QRect over = overlay()->rect();
        if ((x.act == TAct::Move || x.act == TAct::Click || x.act == TAct::DragOut) && !over.contains(x.a, x.b))
            return;
        if (x.act == TAct::Wheel && !over.contains(x.b, x.c))
            return;
        switch (x.act) {
        case TAct::Move:
            show({x.a, x.b});
            moveTo({x.a, x.b});
            m.move(x.a, x.b);
            break;
        case TAct::Click:
            show({x.a, x.b});
            moveTo({x.a, x.b});
            m.move(x.a, x.b);
            send(QEvent::MouseButtonPress, {x.a, x.b}, Qt::LeftButton, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, {x.a, x.b}, Qt::LeftButton, Qt::NoButton);
            m.click();
            break;
        case TAct::DragOut: {
            // Pressed on the picture, dragged beyond its edge, released
            // there: the moves still arrive, and no click is made.
            show({x.a, x.b});
            moveTo({x.a, x.b});
            m.move(x.a, x.b);
            send(QEvent::MouseButtonPress, {x.a, x.b}, Qt::LeftButton, Qt::LeftButton);
            moveTo({x.c, x.d}, Qt::LeftButton);
            m.move(x.c, x.d);
            send(QEvent::MouseButtonRelease, {x.c, x.d}, Qt::LeftButton, Qt::NoButton);
            // Released over the picture after all (a replay on a larger
            // one): that is a click.
            if (over.contains(x.c, x.d))
                m.click();
            break;
        }
        case TAct::Undo:
            m_form->Ongedaanmaken1->trigger();
            m.undo();
            break;
        case TAct::Clear:
            // A blank bitmap goes white; an opened file is read again.
            m_form->Cordinatenenlijnenwissen1->trigger();
            m.reset();
            break;
        case TAct::New:
            m_form->SpinEdit1->setValue(x.a);
            m_form->SpinEdit2->setValue(x.b);
            m_form->Nieuwebitmap1->trigger();
            m.reset();
            m.width = std::clamp(x.a, 20, 1000);
            m.height = std::clamp(x.b, 20, 1000);
            m.zoomIndex = 0;
            m.base = QImage(m.width, m.height, QImage::Format_RGB32);
            m.base.fill(Qt::white);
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
            m.reset();
            m.width = ok ? std::clamp(typed, 20, 1000) : 20;
            m.height = m_form->SpinEdit2->value();
            m.zoomIndex = 0;
            m.base = QImage(m.width, m.height, QImage::Format_RGB32);
            m.base.fill(Qt::white);
            break;
        }
        case TAct::Open: {
            // 0 a BMP, 1 a JPEG, 2 a damaged file, 3 a name that is not there.
            const QString names[] = {m_files.bmp, m_files.jpeg, m_files.damaged, m_files.missing};
            const QString& name = names[std::clamp(x.a, 0, 3)];
            RunGuarded([&] { m_form->LoadPictureFile(name); });
            if (x.a <= 1) {
                m.reset();
                m.base = x.a == 0 ? m_files.bmpPixels : m_files.jpegPixels;
                m.width = m.base.width();
                m.height = m.base.height();
                m.zoomIndex = 0;
            } else {
                // A message, and nothing else happens.
                if (m_errors->size() != 1
                    || (x.a == 3 && m_errors->first() != QStringLiteral("Cannot open file %1.").arg(name)))
                    m_mismatch = QStringLiteral("open: messages ") + m_errors->join(u'|');
                m_errors->clear();
            }
            break;
        }
        case TAct::SaveList: {
            // The list on the shown tab, saved and read back.
            const QString path = m_files.folder + QStringLiteral("/lijst.txt");
            answer(path);
            m_form->Cordinatenopslaanals1->trigger();
            const QString& shown = m_form->PageControl1->currentIndex() == 0 ? m.comma : m.pairs;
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
        case TAct::CopyJson: {
            // Bewerken, Kopiëren als, JSON.
            for (QAction* action : m_form->Kopirenals1->actions())
                if (action->text() == QStringLiteral("JSON"))
                    action->trigger();
            QString error;
            const QString text = m.json(&error);
            if (error.isEmpty()) {
                m.clipboard = text;
            } else {
                if (m_errors->join(u'|') != error)
                    m_mismatch = QStringLiteral("copy as JSON: messages %1, model %2").arg(m_errors->join(u'|'), error);
                m_errors->clear();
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
            break;
        }
        case TAct::Zoom:
            m_form->ComboBox_Schaal->setCurrentIndex(x.a);
            emit m_form->ComboBox_Schaal->activated(x.a);
            m.zoomIndex = x.a;
            break;
        case TAct::Wheel: {
            // Ctrl and the wheel over the picture: one zoom step.
            show({x.b, x.c});
            QWheelEvent wheel(QPointF(x.b, x.c), overlay()->mapToGlobal(QPointF(x.b, x.c)), QPoint(),
                              QPoint(0, x.a > 0 ? 120 : -120), Qt::NoButton, Qt::ControlModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(overlay(), &wheel);
            m.zoomIndex = std::clamp(m.zoomIndex + (x.a > 0 ? 1 : -1), 0, 5);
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
                const QString& shown = m_form->PageControl1->currentIndex() == 0 ? m.comma : m.pairs;
                m.clipboard = QString(shown).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            }
            break;
        case TAct::Type: {
            // Typed at the end of the comma list.
            QTextCursor cursor = m_form->Memo1->textCursor();
            cursor.movePosition(QTextCursor::End);
            m_form->Memo1->setTextCursor(cursor);
            QTest::keyClicks(m_form->Memo1, x.text);
            m.comma += x.text;
            break;
        }
        }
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
        expect("comma list", m_form->Memo1->text(), m.comma);
        expect("assignment list", m_form->Memo2->text(), m.pairs);
        expect("PointIndex", m_form->state().PointIndex, m.pointIndex);
        const auto panel = [&](int i) { return m_form->StatusBar1->panelText(i); };
        expect("panel 0", panel(0), m.panel0);
        expect("panel 1", panel(1), m.panel1);
        expect("panel 2", panel(2), QStringLiteral("Nulpunt X : %1").arg(m.offsetX));
        expect("panel 3", panel(3), QStringLiteral("Nulpunt Y : %1").arg(m.offsetY));
        expect("panel 4", panel(4), QStringLiteral("Breedte : %1").arg(m.width));
        expect("panel 5", panel(5), QStringLiteral("Hoogte : %1").arg(m.height));
        expect("panel 6", panel(6), QStringLiteral("%1:1").arg(m.zoom()));
        expect("undo enabled", m_form->Ongedaanmaken1->isEnabled(), m.undoEnabled);
        expect("copy enabled", m_form->Kopiren1->isEnabled(), m.copyEnabled());
        expect("edge ticked", m_form->Randen1->isChecked(), m.edge);
        expect("line ticked", m_form->Lijn1->isChecked(), m.line);
        expect("cross ticked", m_form->Kruis1->isChecked(), m.cross);
        expect("pickers enabled", m_form->ComboBox1->isEnabled() && m_form->ComboBox2->isEnabled(), m.line);
        expect("zoom picker", m_form->ComboBox_Schaal->currentIndex(), m.zoomIndex);
        expect("picture width", m_form->picture().image().width(), m.width);
        expect("picture height", m_form->picture().image().height(), m.height);
        expect("clipboard", QApplication::clipboard()->text(), m.clipboard);
        if (!m_mismatch.isEmpty()) {
            wrong << m_mismatch;
            m_mismatch.clear();
        }
        if (checkPixels && wrong.isEmpty()) {
            QImage expected = m.base.copy();
            for (const TLine& l : m.lines)
                DrawReferenceLine(expected, l.from, l.to, l.width, l.colour);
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
};

// The next action, chosen by the generator from what the window shows: the
// overlay's size for positions, the pickers for what can be chosen.
TAction Generate(QRandomGenerator& random, const TForm1& form)
{
    const QSize shown = form.ScrollBox1->PaintBox1->size();
    const auto inside = [&] {
        // Mostly anywhere, now and then on the edge pixels.
        if (random.bounded(8) == 0)
            return QPoint(random.bounded(2) ? 0 : shown.width() - 1, random.bounded(shown.height()));
        return QPoint(random.bounded(shown.width()), random.bounded(shown.height()));
    };
    TAction a;
    const int roll = int(random.bounded(1000));
    static constexpr std::pair<int, TAct> weights[] = {
        {220, TAct::Move},    {460, TAct::Click},  {490, TAct::DragOut}, {570, TAct::Undo},   {590, TAct::Clear},
        {610, TAct::New},     {620, TAct::NewTyped}, {650, TAct::Edge},  {680, TAct::Line},   {690, TAct::Cross},
        {720, TAct::OffsetX}, {750, TAct::OffsetY}, {780, TAct::Zoom},   {800, TAct::Wheel},  {830, TAct::Colour},
        {860, TAct::Width},   {880, TAct::Tab},     {900, TAct::CopyAll}, {940, TAct::Type},  {975, TAct::Open},
        {985, TAct::CopyJson}, {993, TAct::SaveList}, {1000, TAct::SavePicture},
    };
    for (const auto& [upTo, act] : weights)
        if (roll < upTo) {
            a.act = act;
            break;
        }
    switch (a.act) {
    case TAct::Move:
    case TAct::Click: {
        const QPoint p = inside();
        a.a = p.x();
        a.b = p.y();
        break;
    }
    case TAct::DragOut: {
        const QPoint p = inside();
        a.a = p.x();
        a.b = p.y();
        // Beyond any edge: left, above, right or below.
        const int side = int(random.bounded(4));
        a.c = side == 0 ? -1 - int(random.bounded(40)) : side == 2 ? shown.width() + int(random.bounded(40)) : p.x();
        a.d = side == 1 ? -1 - int(random.bounded(40)) : side == 3 ? shown.height() + int(random.bounded(40)) : p.y();
        break;
    }
    case TAct::New:
        // Small mostly, so that the pixels are checked often; the limits too.
        a.a = random.bounded(10) == 0 ? int(random.bounded(2)) * 980 + 20 : 20 + int(random.bounded(61));
        a.b = random.bounded(10) == 0 ? int(random.bounded(2)) * 980 + 20 : 20 + int(random.bounded(61));
        break;
    case TAct::OffsetX:
    case TAct::OffsetY:
        a.a = random.bounded(6) == 0 ? (random.bounded(2) ? 500 : -500) : int(random.bounded(61)) - 30;
        break;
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
        a.a = int(random.bounded(4));
        break;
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

class TestMonkey : public QObject, public MainWindowDriver {
    Q_OBJECT
private slots:
    void initTestCase();
    void replaysOfFixedFailures();
    void randomActions();

private:
    TMonkeyFiles m_files;
    QTemporaryDir m_folder;
    // Runs the actions in a fresh window; the index of the first that
    // leaves the window unlike the model, or -1, and what differed.
    int run(const QList<TAction>& actions, QString* what = nullptr, int pixelEvery = 20);
    QList<TAction> shrink(QList<TAction> actions);
    QList<TAction> readReplay(const QString& path);
    void report(quint32 seed, int step, const QList<TAction>& failing, const QString& what);
};

void TestMonkey::initTestCase()
{
    QVERIFY(m_folder.isValid());
    m_files.folder = m_folder.path();
    // A BMP of colours, a JPEG, a damaged file, a name that is not there;
    // their pixels as the window shows them once opened.
    QImage colours(60, 45, QImage::Format_RGB32);
    for (int y = 0; y < colours.height(); ++y)
        for (int x = 0; x < colours.width(); ++x)
            colours.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) & 0xFF));
    TBitmap bitmap = TBitmap::Blank(colours.width(), colours.height());
    for (int y = 0; y < colours.height(); ++y)
        for (int x = 0; x < colours.width(); ++x) {
            uchar* p = bitmap.image().scanLine(y) + 3 * x;
            p[0] = uchar(qBlue(colours.pixel(x, y)));
            p[1] = uchar(qGreen(colours.pixel(x, y)));
            p[2] = uchar(qRed(colours.pixel(x, y)));
        }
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
}

int TestMonkey::run(const QList<TAction>& actions, QString* what, int pixelEvery)
{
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

QList<TAction> TestMonkey::shrink(QList<TAction> actions)
{
    // Delta debugging: drop ever smaller chunks while the run still fails.
    int chunks = 2;
    while (actions.size() >= 2) {
        const qsizetype size = (actions.size() + chunks - 1) / chunks;
        bool dropped = false;
        for (qsizetype start = 0; start < actions.size(); start += size) {
            QList<TAction> without = actions.mid(0, start) + actions.mid(start + size);
            if (!without.isEmpty() && run(without, nullptr, 1) >= 0) {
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
    QString text = QStringLiteral("# seed %1, step %2: %3\n").arg(seed).arg(step).arg(what);
    for (const TAction& a : failing)
        text += a.line() + u'\n';
    const QString path = QDir::temp().filePath(QStringLiteral("zavik-monkey-%1.txt").arg(seed));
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
    qint64 actionsRun = 0;
    const auto started = std::chrono::steady_clock::now();
    for (const quint32 seed : seeds) {
        QVERIFY(openWindow(QSize(900, 700)));
        QApplication::clipboard()->clear();
        QRandomGenerator random(seed);
        TMonkey monkey(form, &errors, m_files);
        QList<TAction> actions;
        QString wrong;
        for (int i = 0; i < steps && wrong.isEmpty(); ++i) {
            // Every run begins with a move, so that a click has a coordinate.
            TAction action = i == 0 ? TAction{TAct::Move, 1, 1, 0, 0, {}} : Generate(random, *form);
            actions.append(action);
            wrong = monkey.step(action, i % 20 == 0 || i + 1 == steps);
            ++actionsRun;
        }
        closeWindow();
        if (!wrong.isEmpty()) {
            const int step = int(actions.size()) - 1;
            report(seed, step, shrink(actions), wrong);
            QFAIL(qPrintable(QStringLiteral("seed %1, step %2: %3").arg(seed).arg(step).arg(wrong)));
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    qInfo("%lld actions in %.1f s: %.0f actions a second", actionsRun, seconds, double(actionsRun) / seconds);
}

QTEST_MAIN(TestMonkey)
#include "tst_monkey.moc"
