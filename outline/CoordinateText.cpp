/*
 * Writes outline points as Pascal assignment lines, and judges whether a text can serve as an
 * integer or a name. The plain and edge lines all end in Pair, which puts a line together in one
 * buffer; edge lines first pass through EdgeForm, which measures from the nearer side. Numbers
 * reach Pair as digits on the stack, through TDigits. No call depends on an earlier one, so the
 * functions can be used in any order.
 */
#include "outline/CoordinateText.h"

#include <QStringList>

#include <charconv>

int64_t CurrentCoordinate(int32_t overlayPosition, uint8_t zoomFactor, int32_t offset)
{
    // A zoom of 0 counts as 1, which keeps the division below from dividing by zero.
    const int32_t zoom = zoomFactor == 0 ? 1 : zoomFactor;
    // Widening offset first makes the sum 64 bits, so it cannot overflow. Position -7 at zoom 2
    // with offset 10 gives 10 + -3 = 7.
    return static_cast<int64_t>(offset) + overlayPosition / zoom;
}

std::optional<int32_t> ParseInteger(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    bool negative = false;
    if (text[0] == u'+' || text[0] == u'-') {
        negative = text[0] == u'-';
        i = 1;
    }
    // A sign with no digit after it is no number.
    if (i == text.size())
        return std::nullopt;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        // The limit is one above INT32_MAX because the sign is applied only after the loop:
        // "-2147483648" has to get through here. Checking at each digit also keeps value far from
        // the 64-bit limit, however long the text.
        if (value > int64_t{INT32_MAX} + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // Without a minus sign, 2147483648 passed the loop and is refused here.
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

QString CommaLine(const QString& xText, const QString& yText)
{
    return xText + u',' + yText;
}

namespace {

// A number's decimal digits, without a QString of its own: an outline's
// lines are written by the ten thousand when its points are renumbered.
struct TDigits {
    // The longest 64-bit number takes 20 characters with its sign, so to_chars has room for any
    // value. It writes no closing zero, hence the size.
    char text[24];
    int size;
    explicit TDigits(int64_t value) { size = int(std::to_chars(text, text + sizeof text, value).ptr - text); }
    // The view points into this object and must not outlive it. A temporary TDigits in a call to
    // Pair lasts until Pair has returned.
    QLatin1StringView view() const { return QLatin1StringView(text, size); }
};

// "array[index].axis:=" name sign rest ";" in one allocation; rest is the
// typed text or the digits of a distance from an edge.
template <class Text>
QString Pair(QStringView array, int32_t index, QLatin1StringView axis, QLatin1StringView name, QChar sign,
             const Text& rest)
{
    const TDigits number(index);
    QString line;
    // With a one-letter axis and a sign the fixed characters come to 8, so 11 is enough.
    line.reserve(11 + array.size() + number.size + name.size() + rest.size());
    line += array;
    line += u'[';
    line += number.view();
    line += QLatin1StringView("].");
    line += axis;
    line += QLatin1StringView(":=");
    line += name;
    // A null QChar stands for no sign, as the plain lines pass it.
    if (!sign.isNull())
        line += sign;
    line += rest;
    line += u';';
    return line;
}

} // namespace

// The text goes in as it stands, unparsed: "007" at index 0 gives "Punten[0].X:=007;".
QString PlainXLine(int32_t index, const QString& xText, QStringView array)
{
    return Pair(array, index, QLatin1StringView("X"), {}, QChar(), xText);
}

QString PlainYLine(int32_t index, const QString& yText, QStringView array)
{
    return Pair(array, index, QLatin1StringView("Y"), {}, QChar(), yText);
}

QString PlainXLine(int32_t index, int64_t x, QStringView array)
{
    return Pair(array, index, QLatin1StringView("X"), {}, QChar(), TDigits(x).view());
}

QString PlainYLine(int32_t index, int64_t y, QStringView array)
{
    return Pair(array, index, QLatin1StringView("Y"), {}, QChar(), TDigits(y).view());
}

// Differences are taken in 64 bits: a coordinate far beyond the picture may
// not fit 32 bits once subtracted, and the text must still be right.
static QString EdgeForm(QStringView array, int32_t index, QLatin1StringView axis, int32_t v, int32_t size,
                        QLatin1StringView nearName, QLatin1StringView farName)
{
    // For size 101 the half is 50: 50 is written as Left+50, and 51 as Width-50.
    if (v > size / 2)
        return Pair(array, index, axis, farName, QLatin1Char('-'), TDigits(int64_t{size} - v).view());
    return Pair(array, index, axis, nearName, QLatin1Char('+'), TDigits(v).view());
}

QString EdgeXLine(int32_t index, int32_t x, int32_t width, QStringView array)
{
    return EdgeForm(array, index, QLatin1StringView("X"), x, width, QLatin1StringView("Left"),
                    QLatin1StringView("Width"));
}

QString EdgeYLine(int32_t index, int32_t y, int32_t height, QStringView array)
{
    return EdgeForm(array, index, QLatin1StringView("Y"), y, height, QLatin1StringView("Top"),
                    QLatin1StringView("Height"));
}

bool IsPascalIdentifier(const QString& name)
{
    if (name.isEmpty() || name.size() > 255)
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
        if (!letter && (i == 0 || c < u'0' || c > u'9'))
            return false;
    }
    // Object Pascal's reserved words name nothing.
    static const QStringList reserved{
        "and", "array", "as", "asm", "begin", "case", "class", "const", "constructor", "destructor",
        "dispinterface", "div", "do", "downto", "else", "end", "except", "exports", "file", "finalization",
        "finally", "for", "function", "goto", "if", "implementation", "in", "inherited", "initialization",
        "inline", "interface", "is", "label", "library", "mod", "nil", "not", "object", "of", "or", "out",
        "packed", "procedure", "program", "property", "raise", "record", "repeat", "resourcestring", "set",
        "shl", "shr", "string", "then", "threadvar", "to", "try", "type", "unit", "until", "uses", "var",
        "while", "with", "xor"};
    return !reserved.contains(name, Qt::CaseInsensitive);
}
