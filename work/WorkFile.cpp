/*
 * Turns a TWork into JSON and back, and looks at files on disk to count what they hold or to tell
 * whether a work may be saved over them. TWriter appends text to one buffer; TWorkReader settles
 * the version first, then the picture, view and outlines, as later parts are checked against
 * earlier ones. List text that an outline's points can reproduce is written as null and made again
 * on reading. Both sides keep totals over all outlines against shared limits, and a refusal is a
 * ZavikError in Dutch and English, so a caller gets a whole work or none.
 */
#include "work/WorkFile.h"

#include "document/Bitmap.h"
#include "document/ZavikError.h"
#include "exchange/JsonChecks.h"
#include "exchange/OutlineExport.h"
#include "registration/Outline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSet>
#include <array>
#include <cmath>

namespace {

// Compared exactly by both readers. WorkTargetOf spells the same text out in its pattern, so the
// two must change together or this program's own files are no longer recognised as works.
const QLatin1String FormatName("Zavik werk");
// Integers a JSON number holds exactly.
constexpr double MaxExact = 9007199254740992.0; // 2^53
// Bounds the view's origin in readView; the offsets of single points have the wider range below.
constexpr int OffsetLimit = 500;                // as the origin fields allow
// A point's own offsets: what a click registers while a field still holds
// the four characters typed into it (a number beyond the range reads as
// typed until the field loses the focus), so every point a click makes is
// one the work keeps.
constexpr int PointOffsetMin = -999;
constexpr int PointOffsetMax = 9999;
constexpr int BlankLimit = 1000;                // as the new bitmap's fields allow
// A work keeps the index into this table, the file the percentage: index 3 is written as 400, and
// 400 is found back as 3. Six entries are assumed by the clamp in writeView, and the complaint in
// readView lists them by hand.
constexpr int ZoomPercents[] = {100, 200, 300, 400, 600, 800};
// A point in a version 2 file: x,y,originX,originY,edges,color,width,drawn,order,share.
constexpr int PointFields = 10;
const QLatin1String PointForm("x,y,originX,originY,edges,rrggbb,width,drawn,order,share");

// Also the template argument of TJsonChecks, so the shared JSON checks complain in the same form
// as the checks here. As it never returns, callers go straight on after it with a value that is
// known to be good.
[[noreturn]] void Bad(const QString& dutch, const QString& english)
{
    throw ZavikError(QStringLiteral("Geen bruikbaar werkbestand: %1").arg(dutch),
                     QStringLiteral("Not a usable work file: %1").arg(english));
}

// The writer's counterpart of Bad: there the file is at fault, here the work in memory is beyond
// what a file may hold.
[[noreturn]] void TooLarge(const QString& dutch, const QString& english)
{
    throw ZavikError(QStringLiteral("Het werk is te groot voor een werkbestand: %1").arg(dutch),
                     QStringLiteral("The work is too large for a work file: %1").arg(english));
}

// The bytes a text takes as a JSON string in the file, quotes left out:
// UTF-8, with the escapes JSON asks for (and a lone surrogate escaped, as
// UTF-8 cannot hold it).
qint64 EncodedSize(QStringView text)
{
    // Works in UTF-16 units and must stay in step with AppendString, since the text limit is
    // tested with this count before anything is appended. Example: a letter a, a line feed and a
    // euro sign count 1 + 2 + 3 = 6 bytes.
    qint64 n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'"' || c == u'\\' || c == u'\b' || c == u'\f' || c == u'\n' || c == u'\r' || c == u'\t')
            n += 2;
        else if (c < 0x20)
            n += 6;
        else if (c < 0x80)
            n += 1;
        else if (c < 0x800)
            n += 2;
        else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            // The pair is one character of four UTF-8 bytes, so its second half is stepped over;
            // counted separately, the halves would come to twelve.
            n += 4;
            ++i;
        } else if (QChar::isSurrogate(c))
            n += 6;
        else
            n += 3;
    }
    return n;
}

// Appends the text as a JSON string, as EncodedSize counts it.
void AppendString(QByteArray& out, QStringView text)
{
    // Copies unescaped stretches whole and breaks off only at a character that needs an escape, so
    // ordinary text is converted to UTF-8 in a single piece.
    static const char Hex[] = "0123456789abcdef";
    out += '"';
    qsizetype plain = 0; // the start of the stretch that needs no escape
    // Writes the stretch from plain up to end. An empty stretch, as between two escapes in a row,
    // adds nothing.
    const auto flush = [&](qsizetype end) {
        if (end > plain)
            out += text.sliced(plain, end - plain).toUtf8();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const char* escape = c == u'"' ? "\\\"" : c == u'\\' ? "\\\\" : c == u'\b' ? "\\b" : c == u'\f' ? "\\f"
            : c == u'\n' ? "\\n" : c == u'\r' ? "\\r" : c == u'\t' ? "\\t" : nullptr;
        bool lone = false;
        // Both halves stay in the current stretch. Cut between them, toUtf8 would see two lone
        // surrogates and put replacement characters in place of the real one.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            continue;
        }
        lone = QChar::isSurrogate(c);
        if (!escape && c >= 0x20 && !lone)
            continue;
        // What came before the escape goes out first, and the next stretch starts after this
        // character; otherwise text would land out of order or the character would appear twice.
        flush(i);
        plain = i + 1;
        if (escape) {
            out += escape;
        } else {
            out += "\\u";
            out += Hex[c >> 12 & 0xF];
            out += Hex[c >> 8 & 0xF];
            out += Hex[c >> 4 & 0xF];
            out += Hex[c & 0xF];
        }
    }
    flush(text.size());
    out += '"';
}

void AppendNumber(QByteArray& out, qint64 n)
{
    out += QByteArray::number(n);
}

const char* Bool(bool b)
{
    return b ? "true" : "false";
}

QByteArray ColorHex(TColor c)
{
    // rrggbb, as people write colours; the program keeps them as 0x00BBGGRR.
    char text[7];
    static const char Hex[] = "0123456789abcdef";
    // Swaps the red and blue bytes: 0x00332211 becomes 0x112233 and so the text 112233. The loop
    // then takes four bits at a time from the top, shifting by 20, 16 and so on down to 0.
    // TReader::colorOf is the way back.
    const uint rgb = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
    for (int i = 0; i < 6; ++i)
        text[i] = Hex[rgb >> (20 - 4 * i) & 0xF];
    text[6] = 0;
    return QByteArray(text, 6);
}

// A list as the lines its points wrote, each ending in CR LF.
// `charge` hears every line's length as it is made, so that a limit stops
// the making.
template <typename Line, typename Charge>
QString LinesText(int count, Line line, Charge charge)
{
    // The charge comes before the line is added and includes two characters for CR LF, so a charge
    // that throws stops the text from growing past the limit. With a count of 0 the result is an
    // empty text.
    QString text;
    for (int i = 0; i < count; ++i) {
        const QString next = line(i);
        charge(next.size() + 2);
        text += next;
        text += QLatin1String("\r\n");
    }
    return text;
}

// Gives access to the line makers of TOutline (commaLine, xLine, yLine), through which list text
// is recognised and made again. Only the name and the points are carried over; role, label and
// closing are not.
TOutline OutlineOf(const TWorkOutline& o)
{
    TOutline outline;
    outline.setName(o.name);
    for (const TOutlinePoint& p : o.points)
        outline.append(p);
    return outline;
}

// Whether the text is just the lines, compared a line at a time so that a
// text that differs early costs nothing.
template <typename Lines>
bool IsLines(const QString& text, int count, Lines line)
{
    // Eats the text from the front, one expected line and its CR LF at a time. Each startsWith has
    // to succeed before the slice, which keeps the slice within the text. Anything left at the
    // end, or a missing last CR LF, makes it text of its own; an empty text with a count of 0
    // counts as lines.
    QStringView rest(text);
    for (int i = 0; i < count; ++i) {
        const QString expected = line(i);
        if (!rest.startsWith(expected) || !rest.sliced(expected.size()).startsWith(QLatin1String("\r\n")))
            return false;
        rest = rest.sliced(expected.size() + 2);
    }
    return rest.isEmpty();
}

// Reading with every value's type and range checked; `where` names the
// value as a path into the document (outlines[2].points[7].x).
class TReader : public TJsonChecks<Bad> {
public:
    // The limits are inclusive. The value comes back as a double that is known to be whole and in
    // range, so callers can cast it to int, int32_t or uint64_t without overflow, provided the
    // range they pass fits that type.
    static double integer(const QJsonValue& v, const QString& where, double min, double max)
    {
        const double d = v.toDouble();
        if (!v.isDouble() || !std::isfinite(d) || d != std::floor(d))
            Bad(QStringLiteral("%1 is geen geheel getal").arg(where), QStringLiteral("%1 is no whole number").arg(where));
        outside(d, where, min, max);
        return d;
    }
    // Despite its name it returns nothing: it throws when the value lies outside min..max and
    // otherwise lets the caller go on.
    static void outside(double d, const QString& where, double min, double max)
    {
        if (d < min || d > max)
            Bad(QStringLiteral("%1 ligt buiten %2..%3").arg(where).arg(min, 0, 'f', 0).arg(max, 0, 'f', 0),
                QStringLiteral("%1 lies outside %2..%3").arg(where).arg(min, 0, 'f', 0).arg(max, 0, 'f', 0));
    }
    static bool boolean(const QJsonValue& v, const QString& where)
    {
        if (!v.isBool())
            Bad(QStringLiteral("%1 is geen true of false").arg(where), QStringLiteral("%1 is neither true nor false").arg(where));
        return v.toBool();
    }
    static QString string(const QJsonValue& v, const QString& where)
    {
        if (!v.isString())
            Bad(QStringLiteral("%1 is geen tekst").arg(where), QStringLiteral("%1 is no text").arg(where));
        return v.toString();
    }
    // An empty path passes, as either path of a picture may be empty; readPicture refuses the case
    // where both are. A NUL is refused because a file name cannot contain one.
    static QString path(const QJsonValue& v, const QString& where)
    {
        const QString text = string(v, where);
        if (text.size() > WorkFileMaxPathLength || text.contains(QChar(0)))
            Bad(QStringLiteral("%1 kan geen bestand noemen").arg(where), QStringLiteral("%1 cannot name a file").arg(where));
        return text;
    }
    // Takes capitals too, though ColorHex writes small letters. Callers test with this before
    // colorOf, which does not look whether its conversion succeeded.
    static bool isColor(QStringView hex)
    {
        if (hex.size() != 6)
            return false;
        for (QChar c : hex)
            if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
                return false;
        return true;
    }
    // Undoes ColorHex: 112233 becomes 0x00332211. Needs six hexadecimal digits, as checked by
    // isColor.
    static TColor colorOf(QStringView hex)
    {
        const uint rgb = hex.toUInt(nullptr, 16);
        return TColor(rgb >> 16 & 0xFF) | TColor(rgb & 0xFF00) | TColor(rgb & 0xFF) << 16;
    }
    // The form with a # in front, used for closing lines and for the point objects of version 1.
    // Points written as text carry the six digits alone and go through isColor and colorOf
    // directly.
    static TColor color(const QJsonValue& v, const QString& where)
    {
        const QString text = string(v, where);
        if (!text.startsWith(u'#') || !isColor(QStringView(text).sliced(1)))
            Bad(QStringLiteral("%1 is geen kleur #rrggbb").arg(where), QStringLiteral("%1 is no colour #rrggbb").arg(where));
        return colorOf(QStringView(text).sliced(1));
    }
    static TPen pen(const QJsonObject& o, const QString& where)
    {
        TPen p;
        p.color = color(member(o, where, "color"), join(where, "color"));
        p.width = int(integer(member(o, where, "width"), join(where, "width"), 1, 5));
        return p;
    }
};

// One point of a version 2 file's text: ten fields, whole numbers written
// plainly (no sign but a minus, no leading zeros), the colour as six
// hexadecimal digits. Its name (outlines[0].points[7]) is made only for a
// complaint, as a file of millions of points names none.
class TPointText {
public:
    // The outline's path is held by reference, so the string passed in must outlive this object.
    // The width and height are the picture's and bound every point's place.
    TPointText(const QString& outline, qsizetype index, int32_t width, int32_t height)
        : m_outline(outline), m_index(index), m_width(width), m_height(height)
    {
    }
    // Reads one point and moves on to the next index, so one object is meant to be fed an
    // outline's points in order. Splitting makes views into the text, without a copy for each
    // field.
    TOutlinePoint read(QStringView text)
    {
        m_count = 0;
        qsizetype from = 0;
        // Runs one step past the last character so that the end of the text closes the last field
        // as a comma would. It stops at an eleventh field, which is counted but not stored, so a
        // long run of commas neither overruns m_fields nor is walked to its end. An empty text
        // gives one empty field and is refused below.
        for (qsizetype i = 0; i <= text.size() && m_count <= PointFields; ++i) {
            if (i == text.size() || text[i] == u',') {
                if (m_count < PointFields)
                    m_fields[m_count] = text.sliced(from, i - from);
                ++m_count;
                from = i + 1;
            }
        }
        if (m_count != PointFields)
            Bad(QStringLiteral("%1 is geen punt \"%2\"").arg(where(), PointForm),
                QStringLiteral("%1 is no point \"%2\"").arg(where(), PointForm));
        TOutlinePoint p;
        // The width and height themselves are allowed: in a picture 100 wide, x may run from 0 to
        // 100. This holds whether the outline names pixels or corners.
        p.at.X = int32_t(number(0, "x", 0, m_width));
        p.at.Y = int32_t(number(1, "y", 0, m_height));
        p.xOffset = int32_t(number(2, "originX", PointOffsetMin, PointOffsetMax));
        p.yOffset = int32_t(number(3, "originY", PointOffsetMin, PointOffsetMax));
        // The flags are the digits 0 and 1; a 2 is a complaint about the range, not taken as true.
        p.edgeRelative = number(4, "edges", 0, 1) == 1;
        if (!TReader::isColor(m_fields[5]))
            Bad(QStringLiteral("%1.color is geen kleur rrggbb").arg(where()), QStringLiteral("%1.color is no colour rrggbb").arg(where()));
        p.pen.color = TReader::colorOf(m_fields[5]);
        p.pen.width = int(number(6, "width", 1, 5));
        p.drawn = number(7, "drawn", 0, 1) == 1;
        p.order = uint64_t(number(8, "order", 0, MaxExact));
        p.share = uint64_t(number(9, "share", 0, MaxExact));
        // Moved on only after the whole point was read, so that a complaint from any field above
        // still names this point.
        ++m_index;
        return p;
    }
    QString where() const { return QStringLiteral("%1.points[%2]").arg(m_outline).arg(m_index); }

private:
    qint64 number(int index, const char* name, double min, double max) const
    {
        const QStringView f = m_fields[index];
        const bool negative = f.startsWith(u'-');
        const QStringView digits = negative ? f.sliced(1) : f;
        // Sixteen digits are enough for 2^53 and can never overflow toLongLong. One spelling is
        // accepted for each number: 0 and -12 pass, while 007, -0, +5 and an empty field do not.
        bool ok = !digits.isEmpty() && digits.size() <= 16 && (digits.size() == 1 || digits[0] != u'0')
            && !(negative && digits == u"0");
        for (QChar c : digits)
            ok = ok && c >= u'0' && c <= u'9';
        // The field's path is put together only when there is something to complain about;
        // building it for every number would cost several strings a point.
        const QString field = ok ? QString() : where() + u'.' + QLatin1String(name);
        if (!ok)
            Bad(QStringLiteral("%1 is geen geheel getal").arg(field), QStringLiteral("%1 is no whole number").arg(field));
        const qint64 n = f.toLongLong();
        if (n < min || n > max)
            TReader::outside(double(n), where() + u'.' + QLatin1String(name), min, max);
        return n;
    }

    // A reference to the caller's string, not a copy.
    const QString& m_outline;
    qsizetype m_index;
    int32_t m_width;
    int32_t m_height;
    // Views into the text last given to read; they mean nothing once that call is over.
    std::array<QStringView, PointFields> m_fields;
    int m_count = 0;
};

// The writer's side: the file as text, each outline after the other.
class TWriter {
public:
    explicit TWriter(const TWork& work) : m_work(work) {}

    // To be called once for each object, as the buffer is moved out at the end. Limits on the
    // counts are tested before anything is written, those on labels and list text along the way; a
    // throw halfway leaves the caller with no bytes at all.
    QByteArray write()
    {
        checkCounts();
        // A guess at 32 bytes a point plus room for the rest, to save the buffer from growing in
        // steps: 1000 points reserve 36096 bytes. It is no limit; the buffer still grows when the
        // text needs more.
        m_out.reserve(qsizetype(std::min<qint64>(WorkFileMaxBytes, 4096 + 32LL * m_work.pointCount())));
        m_out += "{\"format\": ";
        AppendString(m_out, QString(FormatName));
        m_out += ", \"version\": ";
        AppendNumber(m_out, WorkFileVersion);
        // Left out when empty, which the reader takes as a work that has no file yet; the key is
        // optional there.
        if (!m_work.workFile.isEmpty()) {
            m_out += ",\n \"workFile\": ";
            path(m_work.workFile);
        }
        writePicture();
        writeView();
        m_out += ",\n \"current\": ";
        AppendNumber(m_out, m_work.current);
        m_out += ",\n \"outlines\": [";
        for (size_t k = 0; k < m_work.outlines.size(); ++k) {
            m_out += k == 0 ? "\n  " : ",\n  ";
            writeOutline(m_work.outlines[k]);
        }
        m_out += "\n ]\n}\n";
        // Within the limits a work always fits; checked all the same, as a
        // file the reader refuses must never be written.
        if (m_out.size() > WorkFileMaxBytes)
            TooLarge(QStringLiteral("groter dan %1 MB").arg(WorkFileMaxBytes >> 20),
                     QStringLiteral("larger than %1 MB").arg(WorkFileMaxBytes >> 20));
        // A member is not moved by a plain return, so the move is written out to spare a copy of
        // the whole text.
        return std::move(m_out);
    }

private:
    void checkCounts() const
    {
        const qsizetype outlines = qsizetype(m_work.outlines.size());
        // A work without any outline is refused as well: current has to point at one, and
        // readOutlines wants at least one.
        if (outlines < 1 || outlines > WorkFileMaxOutlines)
            TooLarge(QStringLiteral("meer dan %1 omtrekken").arg(WorkFileMaxOutlines),
                     QStringLiteral("more than %1 outlines").arg(WorkFileMaxOutlines));
        qint64 points = 0;
        for (const TWorkOutline& o : m_work.outlines)
            points += qint64(o.points.size());
        if (points > WorkFileMaxPoints)
            TooLarge(QStringLiteral("meer dan %1 punten (%2)").arg(WorkFileMaxPoints).arg(points),
                     QStringLiteral("more than %1 points (%2)").arg(WorkFileMaxPoints).arg(points));
        // All list text counts here, also what will be written as null, since the reader makes
        // those lines again and charges them to the same limit. Without this a small file could be
        // written that its own reader refuses.
        qint64 chars = 0;
        for (const TWorkOutline& o : m_work.outlines)
            chars += o.commaText.size() + o.assignmentText.size();
        if (chars > WorkFileMaxListChars)
            TooLarge(QStringLiteral("de lijsten houden meer dan %1 tekens").arg(WorkFileMaxListChars),
                     QStringLiteral("the lists hold more than %1 characters").arg(WorkFileMaxListChars));
        for (const QString* p : {&m_work.workFile, &m_work.relativePath, &m_work.absolutePath})
            if (p->size() > WorkFileMaxPathLength)
                TooLarge(QStringLiteral("een pad van meer dan %1 tekens").arg(WorkFileMaxPathLength),
                         QStringLiteral("a path of more than %1 characters").arg(WorkFileMaxPathLength));
    }

    void path(const QString& text) { AppendString(m_out, text); }

    void writePicture()
    {
        m_out += ",\n \"picture\": {\"kind\": ";
        m_out += m_work.blank ? "\"blank\"" : "\"file\"";
        m_out += ", \"width\": ";
        AppendNumber(m_out, m_work.width);
        m_out += ", \"height\": ";
        AppendNumber(m_out, m_work.height);
        if (!m_work.blank) {
            m_out += ", \"relativePath\": ";
            path(m_work.relativePath);
            m_out += ", \"absolutePath\": ";
            path(m_work.absolutePath);
            // Size and digest go in together or not at all; the reader asks for both as soon as it
            // finds either.
            if (m_work.stamp.known()) {
                m_out += ", \"bytes\": ";
                AppendNumber(m_out, m_work.stamp.bytes);
                m_out += ", \"sha256\": \"" + m_work.stamp.sha256.toHex() + '"';
            }
        }
        m_out += '}';
    }

    void writeView()
    {
        const TWork& w = m_work;
        m_out += ",\n \"view\": {\"zoom\": ";
        // The index is clamped to the table before use, so one below 0 is written as 100 and one
        // above 5 as 800.
        AppendNumber(m_out, ZoomPercents[std::clamp(w.zoomIndex, 0, 5)]);
        m_out += ", \"originX\": ";
        AppendNumber(m_out, w.xOffset);
        m_out += ", \"originY\": ";
        AppendNumber(m_out, w.yOffset);
        m_out += QByteArray(", \"edges\": ") + Bool(w.edgeRelative) + ", \"cross\": " + Bool(w.cross) + ", \"lines\": "
            + Bool(w.lineMode) + ", \"snapping\": " + Bool(w.snapping) + ", \"penColor\": ";
        AppendNumber(m_out, w.penColorIndex);
        m_out += ", \"penWidth\": ";
        AppendNumber(m_out, w.penWidthIndex);
        m_out += '}';
    }

    // A list's text, or null where it is the lines its points wrote.
    void list(const QString& text, bool isLines)
    {
        // Nothing is charged to m_textBytes here, so ordinary lists, however long, do not use up
        // the allowance for text of the user's own.
        if (isLines) {
            m_out += "null";
            return;
        }
        // Measured before it is appended, and summed over both lists of every outline, so the
        // buffer does not grow by a text that breaks the limit.
        m_textBytes += EncodedSize(text);
        if (m_textBytes > WorkFileMaxTextBytes)
            TooLarge(QStringLiteral("de lijsten houden meer dan %1 MB tekst die hun punten niet schreven")
                         .arg(WorkFileMaxTextBytes >> 20),
                     QStringLiteral("the lists hold more than %1 MB of text their points did not write")
                         .arg(WorkFileMaxTextBytes >> 20));
        AppendString(m_out, text);
    }

    void writeOutline(const TWorkOutline& o)
    {
        m_out += "{\"name\": ";
        AppendString(m_out, o.name);
        if (o.label.size() > WorkFileMaxNameLength)
            TooLarge(QStringLiteral("een label is langer dan %1 tekens").arg(WorkFileMaxNameLength),
                     QStringLiteral("a label is longer than %1 characters").arg(WorkFileMaxNameLength));
        m_out += ", \"label\": ";
        AppendString(m_out, o.label);
        m_out += o.hole ? ", \"role\": \"Gat\"" : ", \"role\": \"Vorm\"";
        // The key has a space in it; the reader looks it up in exactly this spelling.
        m_out += o.corners ? ", \"points name\": \"corners\"" : ", \"points name\": \"pixels\"";
        m_out += ", \"closing\": ";
        // An outline that is not closed gets null, not a missing key.
        if (o.closing) {
            m_out += "{\"color\": \"#" + ColorHex(o.closing->pen.color) + "\", \"width\": ";
            AppendNumber(m_out, o.closing->pen.width);
            m_out += QByteArray(", \"drawn\": ") + Bool(o.closing->drawn) + ", \"order\": ";
            AppendNumber(m_out, qint64(o.closing->order));
            m_out += '}';
        } else {
            m_out += "null";
        }
        m_out += ",\n   \"points\": \"";
        // Points are one string, split by spaces, with the fields in the order of PointForm. For
        // example 12,7,0,0,0,ff0000,2,1,5,0 is the point at x 12, y 7 with no offsets, edges off,
        // a red pen of width 2, drawn, order 5 and not shared. Digits, letters, commas, minus
        // signs and spaces need no escape, so the text is appended directly.
        for (size_t i = 0; i < o.points.size(); ++i) {
            const TOutlinePoint& p = o.points[i];
            if (i > 0)
                m_out += ' ';
            AppendNumber(m_out, p.at.X);
            m_out += ',';
            AppendNumber(m_out, p.at.Y);
            m_out += ',';
            AppendNumber(m_out, p.xOffset);
            m_out += ',';
            AppendNumber(m_out, p.yOffset);
            m_out += p.edgeRelative ? ",1," : ",0,";
            m_out += ColorHex(p.pen.color);
            m_out += ',';
            AppendNumber(m_out, p.pen.width);
            m_out += p.drawn ? ",1," : ",0,";
            AppendNumber(m_out, qint64(p.order));
            m_out += ',';
            AppendNumber(m_out, qint64(p.share));
        }
        m_out += '"';
        // Built from the same points the reader will have, so that a list is dropped only if the
        // reader can make exactly the same text again.
        const TOutline outline = OutlineOf(o);
        const int n = outline.size();
        m_out += ",\n   \"comma\": ";
        list(o.commaText, IsLines(o.commaText, n, [&](int i) { return outline.commaLine(i); }));
        m_out += ",\n   \"assignment\": ";
        list(o.assignmentText, IsLines(o.assignmentText, 2 * n, [&](int i) {
                 return i % 2 == 0 ? outline.xLine(i / 2, m_work.width, m_work.height)
                                   : outline.yLine(i / 2, m_work.width, m_work.height);
             }));
        m_out += '}';
    }

    const TWork& m_work;
    QByteArray m_out;
    // Encoded bytes of list text written out so far, over all outlines.
    qint64 m_textBytes = 0;
};

// The reader's side, one part of the document at a time.
class TWorkReader {
public:
    using R = TReader;

    // Use a fresh object for each document: names, shares and totals build up in the members, and
    // the work is moved out at the end. The picture is read before the outlines because its width
    // and height bound the points and go into the assignment lines.
    TWork read(const QByteArray& json)
    {
        const QJsonObject root = R::document(json, WorkFileMaxBytes);
        // A missing key gives an undefined value, which equals no string, so a file without a
        // format is refused here too.
        if (root.value(QLatin1String("format")) != QJsonValue(FormatName))
            Bad(QStringLiteral("format is niet \"%1\"").arg(FormatName), QStringLiteral("format is not \"%1\"").arg(FormatName));
        // Taken with a very high limit so that a newer version passes this check and gets the
        // message of its own below, instead of a complaint about a range.
        const double version = R::integer(R::member(root, QString(), "version"), QStringLiteral("version"), 1, MaxExact);
        if (version > WorkFileVersion)
            throw ZavikError(
                QStringLiteral("Dit werk is opgeslagen door een nieuwere Zavik (werkbestand versie %1); deze leest tot versie %2")
                    .arg(version, 0, 'f', 0)
                    .arg(WorkFileVersion),
                QStringLiteral("The work was saved by a newer Zavik (work file version %1); this one reads up to version %2")
                    .arg(version, 0, 'f', 0)
                    .arg(WorkFileVersion));
        m_version = int(version);
        // In a version 1 file the key is passed over unread, whatever it holds.
        if (m_version >= 2 && root.contains(QLatin1String("workFile")))
            m_work.workFile = R::path(root.value(QLatin1String("workFile")), QStringLiteral("workFile"));
        readPicture(R::object(R::member(root, QString(), "picture"), QStringLiteral("picture")));
        readView(R::object(R::member(root, QString(), "view"), QStringLiteral("view")));
        readOutlines(R::array(R::member(root, QString(), "outlines"), QStringLiteral("outlines")), root);
        return std::move(m_work);
    }

private:
    void readPicture(const QJsonObject& picture)
    {
        const QString p = QStringLiteral("picture");
        const QString kind = R::string(R::member(picture, p, "kind"), QStringLiteral("picture.kind"));
        if (kind != QLatin1String("blank") && kind != QLatin1String("file"))
            Bad(QStringLiteral("picture.kind is geen \"blank\" of \"file\""), QStringLiteral("picture.kind is neither \"blank\" nor \"file\""));
        m_work.blank = kind == QLatin1String("blank");
        // For a picture from a file each side is bounded by the pixel limit alone, which leaves
        // the real test to the product below. A blank one must have sides the new bitmap's fields
        // could have made.
        const double sideLimit = m_work.blank ? BlankLimit : double(MaxBitmapPixels);
        m_work.width = int32_t(R::integer(R::member(picture, p, "width"), QStringLiteral("picture.width"), 1, sideLimit));
        m_work.height = int32_t(R::integer(R::member(picture, p, "height"), QStringLiteral("picture.height"), 1, sideLimit));
        // Multiplied in 64 bits: 65536 by 65536 is 4294967296, which no longer fits in 32.
        if (int64_t{m_work.width} * m_work.height > MaxBitmapPixels)
            Bad(QStringLiteral("picture is groter dan %1 pixels").arg(MaxBitmapPixels),
                QStringLiteral("picture is larger than %1 pixels").arg(MaxBitmapPixels));
        if (m_work.blank)
            return;
        m_work.relativePath = R::path(R::member(picture, p, "relativePath"), QStringLiteral("picture.relativePath"));
        m_work.absolutePath = R::path(R::member(picture, p, "absolutePath"), QStringLiteral("picture.absolutePath"));
        if (m_work.relativePath.isEmpty() && m_work.absolutePath.isEmpty())
            Bad(QStringLiteral("picture noemt geen bestand"), QStringLiteral("picture names no file"));
        // The stamp is optional, but half of one is an error, as member is asked for both keys.
        if (picture.contains(QLatin1String("bytes")) || picture.contains(QLatin1String("sha256"))) {
            m_work.stamp.bytes = qint64(R::integer(R::member(picture, p, "bytes"), QStringLiteral("picture.bytes"), 0, MaxExact));
            const QString hex = R::string(R::member(picture, p, "sha256"), QStringLiteral("picture.sha256"));
            const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
            // fromHex skips characters that are no digits, so the length alone proves little: 64
            // characters with one stray letter can still decode to 32 bytes. Turning the bytes
            // back into text and comparing catches that. Capitals are accepted through toLower.
            if (hex.size() != 64 || bytes.size() != 32 || QString::fromLatin1(bytes.toHex()) != hex.toLower())
                Bad(QStringLiteral("picture.sha256 is geen SHA-256 in 64 hexadecimale cijfers"),
                    QStringLiteral("picture.sha256 is no SHA-256 in 64 hexadecimal digits"));
            m_work.stamp.sha256 = bytes;
        }
    }

    void readView(const QJsonObject& view)
    {
        const QString v = QStringLiteral("view");
        const int zoom = int(R::integer(R::member(view, v, "zoom"), QStringLiteral("view.zoom"), 100, 800));
        // The range check above lets 500 through; only the values in the table pass here, and
        // their place in it becomes the index.
        const auto zoomAt = std::find(std::begin(ZoomPercents), std::end(ZoomPercents), zoom);
        if (zoomAt == std::end(ZoomPercents))
            Bad(QStringLiteral("view.zoom is geen 100, 200, 300, 400, 600 of 800"),
                QStringLiteral("view.zoom is none of 100, 200, 300, 400, 600, 800"));
        m_work.zoomIndex = int(zoomAt - std::begin(ZoomPercents));
        m_work.xOffset = int32_t(R::integer(R::member(view, v, "originX"), QStringLiteral("view.originX"), -OffsetLimit, OffsetLimit));
        m_work.yOffset = int32_t(R::integer(R::member(view, v, "originY"), QStringLiteral("view.originY"), -OffsetLimit, OffsetLimit));
        m_work.edgeRelative = R::boolean(R::member(view, v, "edges"), QStringLiteral("view.edges"));
        m_work.cross = R::boolean(R::member(view, v, "cross"), QStringLiteral("view.cross"));
        m_work.lineMode = R::boolean(R::member(view, v, "lines"), QStringLiteral("view.lines"));
        m_work.snapping = R::boolean(R::member(view, v, "snapping"), QStringLiteral("view.snapping"));
        // An index, not a colour or a width: sixteen pen colours and five widths, counted from 0.
        m_work.penColorIndex = int(R::integer(R::member(view, v, "penColor"), QStringLiteral("view.penColor"), 0, 15));
        m_work.penWidthIndex = int(R::integer(R::member(view, v, "penWidth"), QStringLiteral("view.penWidth"), 0, 4));
    }

    // The points an outline says it has, counted without reading them.
    qint64 pointsClaimed(const QJsonValue& points) const
    {
        // A value of the wrong type counts as no points here; it gets its proper complaint when
        // readOutline comes to it.
        if (m_version == 1)
            return points.isArray() ? points.toArray().size() : 0;
        if (!points.isString())
            return 0;
        const QString text = points.toString();
        // Points are split by single spaces, so two spaces mean three points. readPointText makes
        // exactly this many or throws, which is why the total can be trusted as a bound.
        return text.isEmpty() ? 0 : text.count(u' ') + 1;
    }

    void readOutlines(const QJsonArray& outlines, const QJsonObject& root)
    {
        if (outlines.isEmpty() || outlines.size() > WorkFileMaxOutlines)
            Bad(QStringLiteral("outlines houdt 1 tot %1 omtrekken").arg(WorkFileMaxOutlines),
                QStringLiteral("outlines holds 1 to %1 outlines").arg(WorkFileMaxOutlines));
        // The counts first: nothing is built for a file that claims too much.
        qint64 total = 0;
        // An entry that is no object reads as an empty one and adds 0; the loop that builds the
        // outlines refuses it by name.
        for (qsizetype i = 0; i < outlines.size(); ++i)
            total += pointsClaimed(outlines[i].toObject().value(QLatin1String("points")));
        if (total > WorkFileMaxPoints)
            Bad(QStringLiteral("meer dan %1 punten").arg(WorkFileMaxPoints), QStringLiteral("more than %1 points").arg(WorkFileMaxPoints));
        // Must be the index of an outline in the file: with three outlines, 0 to 2.
        m_work.current = int(R::integer(R::member(root, QString(), "current"), QStringLiteral("current"), 0, double(outlines.size() - 1)));
        m_work.outlines.reserve(size_t(outlines.size()));
        for (qsizetype i = 0; i < outlines.size(); ++i)
            m_work.outlines.push_back(readOutline(R::object(outlines[i], QStringLiteral("outlines[%1]").arg(i)),
                                                  QStringLiteral("outlines[%1]").arg(i)));
    }

    // The order matters: points come before the lists, because a list is compared with, or made
    // from, the lines of those points.
    TWorkOutline readOutline(const QJsonObject& o, const QString& where)
    {
        TWorkOutline outline;
        outline.name = R::string(R::member(o, where, "name"), where + QLatin1String(".name"));
        if (outline.name.size() > WorkFileMaxNameLength || !IsOutlineName(outline.name))
            Bad(QStringLiteral("%1.name kan geen omtrek noemen").arg(where), QStringLiteral("%1.name cannot name an outline").arg(where));
        // Names are compared without regard to case over the whole document, so Blad and blad
        // clash.
        if (m_names.contains(outline.name.toLower()))
            Bad(QStringLiteral("%1.name \"%2\" komt twee keer voor").arg(where, outline.name),
                QStringLiteral("%1.name \"%2\" comes twice").arg(where, outline.name));
        m_names.insert(outline.name.toLower());
        const QString role = R::string(R::member(o, where, "role"), where + QLatin1String(".role"));
        if (role != QLatin1String("Vorm") && role != QLatin1String("Gat"))
            Bad(QStringLiteral("%1.role is geen \"Vorm\" of \"Gat\"").arg(where),
                QStringLiteral("%1.role is neither \"Vorm\" nor \"Gat\"").arg(where));
        outline.hole = role == QLatin1String("Gat");
        // Version 3: a label, and whether the points name pixels or lie on
        // pixel corners; before, no label and pixels.
        if (m_version >= 3) {
            outline.label = R::string(R::member(o, where, "label"), where + QLatin1String(".label"));
            if (outline.label.size() > WorkFileMaxNameLength)
                Bad(QStringLiteral("%1.label is langer dan %2 tekens").arg(where).arg(WorkFileMaxNameLength),
                    QStringLiteral("%1.label is longer than %2 characters").arg(where).arg(WorkFileMaxNameLength));
            const QString kind = R::string(R::member(o, where, "points name"), where + QLatin1String(".points name"));
            if (kind != QLatin1String("pixels") && kind != QLatin1String("corners"))
                Bad(QStringLiteral("%1.points name is geen \"pixels\" of \"corners\"").arg(where),
                    QStringLiteral("%1.points name is neither \"pixels\" nor \"corners\"").arg(where));
            outline.corners = kind == QLatin1String("corners");
        }
        const QJsonValue closing = R::member(o, where, "closing");
        // Null means the outline is not closed, and closing then stays unset.
        if (!closing.isNull()) {
            const QString at = where + QLatin1String(".closing");
            const QJsonObject c = R::object(closing, at);
            TClosing closed;
            closed.pen = R::pen(c, at);
            closed.drawn = R::boolean(R::member(c, at, "drawn"), at + QLatin1String(".drawn"));
            closed.order = uint64_t(R::integer(R::member(c, at, "order"), at + QLatin1String(".order"), 0, MaxExact));
            outline.closing = closed;
        }
        if (m_version == 1)
            readPointObjects(R::array(R::member(o, where, "points"), where + QLatin1String(".points")), where, outline);
        else
            readPointText(R::string(R::member(o, where, "points"), where + QLatin1String(".points")), where, outline);
        // A share of 0 marks a point that belongs to this outline alone, so it is left out of the
        // comparison.
        for (size_t k = 0; k < outline.points.size(); ++k)
            if (outline.points[k].share != 0)
                share(outline.points[k], QStringLiteral("%1.points[%2]").arg(where).arg(k));
        const TOutline lines = OutlineOf(outline);
        outline.commaText = list(R::member(o, where, "comma"), where + QLatin1String(".comma"), lines.size(),
                                 [&](int i) { return lines.commaLine(i); });
        outline.assignmentText = list(R::member(o, where, "assignment"), where + QLatin1String(".assignment"),
                                      2 * lines.size(), [&](int i) {
                                          return i % 2 == 0 ? lines.xLine(i / 2, m_work.width, m_work.height)
                                                            : lines.yLine(i / 2, m_work.width, m_work.height);
                                      });
        return outline;
    }

    // The version 1 form, an object for each point. Its ranges repeat those in TPointText::read; a
    // change to one belongs in the other, or a work would be accepted in one form and refused in
    // the other.
    void readPointObjects(const QJsonArray& points, const QString& where, TWorkOutline& outline) const
    {
        outline.points.reserve(size_t(points.size()));
        for (qsizetype k = 0; k < points.size(); ++k) {
            const QString at = QStringLiteral("%1.points[%2]").arg(where).arg(k);
            const QJsonObject p = R::object(points[k], at);
            TOutlinePoint point;
            point.at.X = int32_t(R::integer(R::member(p, at, "x"), at + QLatin1String(".x"), 0, m_work.width));
            point.at.Y = int32_t(R::integer(R::member(p, at, "y"), at + QLatin1String(".y"), 0, m_work.height));
            point.xOffset = int32_t(R::integer(R::member(p, at, "originX"), at + QLatin1String(".originX"), PointOffsetMin, PointOffsetMax));
            point.yOffset = int32_t(R::integer(R::member(p, at, "originY"), at + QLatin1String(".originY"), PointOffsetMin, PointOffsetMax));
            point.edgeRelative = R::boolean(R::member(p, at, "edges"), at + QLatin1String(".edges"));
            point.pen = R::pen(p, at);
            point.drawn = R::boolean(R::member(p, at, "drawn"), at + QLatin1String(".drawn"));
            point.order = uint64_t(R::integer(R::member(p, at, "order"), at + QLatin1String(".order"), 0, MaxExact));
            point.share = uint64_t(R::integer(R::member(p, at, "share"), at + QLatin1String(".share"), 0, MaxExact));
            outline.points.push_back(point);
        }
    }

    void readPointText(const QString& text, const QString& where, TWorkOutline& outline) const
    {
        // An outline without points is an empty string. Passed on, it would be read as one point
        // with a single empty field and be refused.
        if (text.isEmpty())
            return;
        outline.points.reserve(size_t(text.count(u' ') + 1));
        TPointText reader(where, 0, m_work.width, m_work.height);
        QStringView rest(text);
        // Each space ends a point, and the last one follows after the loop. A space at the start
        // or end, or two in a row, gives an empty point, which the reader refuses.
        for (qsizetype end; (end = rest.indexOf(u' ')) >= 0; rest = rest.sliced(end + 1))
            outline.points.push_back(reader.read(rest.first(end)));
        outline.points.push_back(reader.read(rest));
    }

    // A shared point is one point: every holder has it at the same place.
    void share(const TOutlinePoint& p, const QString& at)
    {
        // The first holder of a number sets the place, and later ones must match it, also in other
        // outlines, as the map spans the document. If share 4 lies at 10,20 in one outline and at
        // 10,21 in the next, the file is refused. Only the place is compared; pen, offsets and
        // order may differ.
        const auto it = m_shared.constFind(p.share);
        if (it == m_shared.constEnd())
            m_shared.insert(p.share, p.at);
        else if (!(*it == p.at))
            Bad(QStringLiteral("%1.share deelt een punt dat elders ligt").arg(at),
                QStringLiteral("%1.share shares a point that lies elsewhere").arg(at));
    }

    // A list's text; in version 2 null is the lines its points wrote. Only
    // text that is more than those lines counts towards the limit, as the
    // writer leaves those out.
    template <typename Line>
    QString list(const QJsonValue& v, const QString& where, int count, Line line)
    {
        // A running total over every list in the document, whether read as text or made from
        // points, so many outlines of moderate size cannot together pass the limit.
        const auto charge = [this](qsizetype chars) {
            m_listChars += chars;
            if (m_listChars > WorkFileMaxListChars)
                Bad(QStringLiteral("de lijsten houden meer dan %1 tekens").arg(WorkFileMaxListChars),
                    QStringLiteral("the lists hold more than %1 characters").arg(WorkFileMaxListChars));
        };
        // In version 1 a null falls through to the check for text and is refused. From version 2
        // on it stands for the lines of the points, so a small file can ask for a lot of text; the
        // charge for each line bounds that.
        if (m_version >= 2 && v.isNull())
            return LinesText(count, line, charge);
        const QString text = R::string(v, where);
        charge(text.size());
        // Lines written out in full are accepted just like null and spend nothing from the byte
        // limit, which keeps older files with long ordinary lists readable.
        if (IsLines(text, count, line))
            return text;
        m_textBytes += EncodedSize(text);
        if (m_textBytes > WorkFileMaxTextBytes)
            Bad(QStringLiteral("de lijsten houden meer dan %1 MB tekst").arg(WorkFileMaxTextBytes >> 20),
                QStringLiteral("the lists hold more than %1 MB of text").arg(WorkFileMaxTextBytes >> 20));
        return text;
    }

    TWork m_work;
    int m_version = 1;
    // Names seen so far, in lower case.
    QSet<QString> m_names;
    // From a share's number to the place its first holder gave it.
    QHash<uint64_t, TPoint> m_shared;
    // Bytes, as EncodedSize counts them, of list text that is not just the points' lines; the
    // total below counts the characters of all lists.
    qint64 m_textBytes = 0;
    qint64 m_listChars = 0;
};

} // namespace

// Throws a ZavikError if the work is beyond a limit; it touches no file, so the caller decides
// where the bytes go and what becomes of an older file.
QByteArray WriteWork(const TWork& work)
{
    return TWriter(work).write();
}

TWork ReadWork(const QByteArray& json)
{
    return TWorkReader().read(json);
}

namespace {

// A work is a file: a pipe of that name would keep its opening waiting for
// a writer forever (a set's list of states, the window showing its
// picture), a device would be read to the cap at every look.
void OpenWork(QFile& file, const QString& fileName)
{
    // QFileInfo follows links, so a link to a regular file is accepted. A name where nothing
    // exists is let through, and fails at the open below with the plain message.
    if (QFileInfo::exists(fileName) && !QFileInfo(fileName).isFile())
        throw ZavikError(QStringLiteral("Kan het werk \"%1\" niet openen: het is geen gewoon bestand").arg(QDir::toNativeSeparators(fileName)),
                         QStringLiteral("Cannot open the work \"%1\": it is no regular file").arg(fileName));
    file.setFileName(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ZavikError(QStringLiteral("Kan het werk \"%1\" niet openen").arg(QDir::toNativeSeparators(fileName)),
                         QStringLiteral("Cannot open the work \"%1\"").arg(fileName));
}

} // namespace

TWork ReadWorkFile(const QString& fileName)
{
    QFile file;
    OpenWork(file, fileName);
    if (file.size() > WorkFileMaxBytes) // refused before it is read
        Bad(QStringLiteral("groter dan %1 MB").arg(WorkFileMaxBytes >> 20), QStringLiteral("larger than %1 MB").arg(WorkFileMaxBytes >> 20));
    // Read to one byte past the cap: a file that grows meanwhile, or a
    // device that says nothing of its size, is still refused.
    const QByteArray bytes = file.read(WorkFileMaxBytes + 1);
    return ReadWork(bytes);
}

// A quick look for lists of works: it parses the JSON but builds no points, outlines or list text.
// Most values are not checked, and one of the wrong type comes out as 0 or empty, so a file that
// can be counted may still be refused by ReadWork.
TWorkCounts ReadWorkCounts(const QString& fileName)
{
    QFile file;
    OpenWork(file, fileName);
    if (file.size() > WorkFileMaxBytes)
        Bad(QStringLiteral("groter dan %1 MB").arg(WorkFileMaxBytes >> 20), QStringLiteral("larger than %1 MB").arg(WorkFileMaxBytes >> 20));
    using R = TReader;
    const QJsonObject root = R::document(file.read(WorkFileMaxBytes + 1), WorkFileMaxBytes);
    if (root.value(QLatin1String("format")) != QJsonValue(FormatName))
        Bad(QStringLiteral("format is niet \"%1\"").arg(FormatName), QStringLiteral("format is not \"%1\"").arg(FormatName));
    // A newer version fails here on the range, without the separate message that TWorkReader
    // gives.
    const int version = int(R::integer(R::member(root, QString(), "version"), QStringLiteral("version"), 1, WorkFileVersion));
    TWorkCounts counts;
    const QJsonObject picture = R::object(R::member(root, QString(), "picture"), QStringLiteral("picture"));
    counts.blank = picture.value(QLatin1String("kind")) != QJsonValue(QLatin1String("file"));
    counts.width = picture.value(QLatin1String("width")).toInt();
    counts.height = picture.value(QLatin1String("height")).toInt();
    counts.absolutePath = picture.value(QLatin1String("absolutePath")).toString();
    counts.workFile = root.value(QLatin1String("workFile")).toString();
    const QJsonArray outlines = R::array(R::member(root, QString(), "outlines"), QStringLiteral("outlines"));
    // Cut off at one past the limit: enough for the check at the end to see that there are too
    // many, while the value surely fits an int.
    counts.outlines = int(std::min<qsizetype>(outlines.size(), WorkFileMaxOutlines + 1));
    for (qsizetype i = 0; i < outlines.size() && i <= WorkFileMaxOutlines; ++i) {
        const QJsonValue points = outlines[i].toObject().value(QLatin1String("points"));
        // Counts as pointsClaimed does: entries of the array in version 1, after that the spaces
        // plus one, and nothing for an empty text.
        if (version == 1)
            counts.points += points.toArray().size();
        else if (!points.toString().isEmpty())
            counts.points += points.toString().count(u' ') + 1;
    }
    if (counts.outlines < 1 || counts.outlines > WorkFileMaxOutlines || counts.points > WorkFileMaxPoints)
        Bad(QStringLiteral("meer dan %1 omtrekken of %2 punten").arg(WorkFileMaxOutlines).arg(WorkFileMaxPoints),
            QStringLiteral("more than %1 outlines or %2 points").arg(WorkFileMaxOutlines).arg(WorkFileMaxPoints));
    return counts;
}

// Adds the extension unless it is there in any case: blad becomes blad.zavik and blad.ZAVIK stays
// as typed.
QString WorkFileName(const QString& typed)
{
    if (typed.endsWith(QLatin1String(".zavik"), Qt::CaseInsensitive))
        return typed;
    return typed + QLatin1String(".zavik");
}

TWorkTarget WorkTargetOf(const QString& fileName, const QString& picture)
{
    const QFileInfo target(fileName);
    // A link whose target is gone does not exist to QFileInfo, yet something does stand at that
    // name. It is not called free, and ends up as Other because it is no regular file.
    if (!target.exists() && !target.isSymLink())
        return TWorkTarget::Free;
    if (!picture.isEmpty()) {
        const QFileInfo p(picture);
        // Canonical paths see through links and different spellings of one file. The picture must
        // exist, since canonicalFilePath is empty for a missing file and two empty paths would
        // match.
        if (p.exists() && target.canonicalFilePath() == p.canonicalFilePath())
            return TWorkTarget::Picture;
    }
    if (!target.isFile())
        return TWorkTarget::Other;
    // A work says what it is at its start; this program's writers put the
    // format first, the first version's after "current".
    QFile file(fileName);
    // What cannot be read cannot be shown to be a work, so CheckWorkTarget will refuse it.
    if (!file.open(QIODevice::ReadOnly))
        return TWorkTarget::Other;
    // Matches only at the very start, with "current" and its number allowed before the format, so
    // 256 bytes are enough and a large file is not read or parsed. It says what the file claims to
    // be; a damaged work with a good start still counts as Work.
    static const QRegularExpression head(QStringLiteral(R"(^\s*\{(\s*"current"\s*:\s*\d+\s*,)?\s*"format"\s*:\s*"Zavik werk")"));
    return head.match(QString::fromUtf8(file.read(256))).hasMatch() ? TWorkTarget::Work : TWorkTarget::Other;
}

// Returns quietly when the name is free or holds a work, which may be replaced, and throws
// otherwise. It writes nothing itself, so it is to be called before the save.
void CheckWorkTarget(const QString& fileName, const QString& picture)
{
    const QString name = QDir::toNativeSeparators(fileName);
    switch (WorkTargetOf(fileName, picture)) {
    case TWorkTarget::Free:
    case TWorkTarget::Work:
        return;
    case TWorkTarget::Picture:
        throw ZavikError(QStringLiteral("\"%1\" is de afbeelding van dit werk; een werk wordt er nooit overheen opgeslagen").arg(name),
                         QStringLiteral("\"%1\" is this work's picture; a work is never saved over it").arg(fileName));
    // Leaves the switch for the throw below it.
    case TWorkTarget::Other:
        break;
    }
    throw ZavikError(QStringLiteral("\"%1\" is geen werkbestand; een werk wordt er nooit overheen opgeslagen").arg(name),
                     QStringLiteral("\"%1\" is no work file; a work is never saved over it").arg(fileName));
}
