/*
 * Keeps a list of lines as one string and finds lines by searching for CR LF. Edits by index go
 * through lineStart, which walks over the line ends from the front, and lineCount sets which
 * indices are valid. The last line may lack its line end, and each edit has to cope with both
 * forms.
 */
#include "registration/LineList.h"

static const QLatin1StringView LineEnd("\r\n");

void TStringLineList::appendLine(const QString& line)
{
    // "a" plus "b" becomes "a\r\nb", while "a\r\n" plus "b" becomes "a\r\nb\r\n".
    if (m_text.isEmpty() || m_text.endsWith(LineEnd))
        m_text += line + LineEnd;
    else
        m_text += LineEnd + line;
}

void TStringLineList::removeLastLine()
{
    if (m_text.isEmpty())
        return;
    qsizetype end = m_text.size();
    if (m_text.endsWith(LineEnd))
        end -= LineEnd.size();
    // A negative start would make lastIndexOf search from the end again.
    const qsizetype previousEnd = end == 0 ? -1 : m_text.lastIndexOf(LineEnd, end - 1);
    // For "a\r\nb\r\n" the search starts at 3, before the last line's own end at 4, finds the CR
    // LF at 1 and cuts to "a\r\n".
    m_text.truncate(previousEnd < 0 ? 0 : previousEnd + LineEnd.size());
}

int TStringLineList::lineCount() const
{
    if (m_text.isEmpty())
        return 0;
    const int ends = static_cast<int>(m_text.count(LineEnd));
    // An unfinished last line counts too: "a\r\nb" has one line end but two lines.
    return m_text.endsWith(LineEnd) ? ends : ends + 1;
}

qsizetype TStringLineList::lineStart(int index) const
{
    qsizetype at = 0;
    for (int i = 0; i < index; ++i) {
        const qsizetype end = m_text.indexOf(LineEnd, at);
        if (end < 0)
            return m_text.size();
        at = end + LineEnd.size();
    }
    return at;
}

void TStringLineList::replaceLine(int index, const QString& line)
{
    if (index < 0 || index >= lineCount())
        return;
    const qsizetype start = lineStart(index);
    qsizetype end = m_text.indexOf(LineEnd, start);
    if (end < 0)
        end = m_text.size();
    // The replaced span stops before the CR LF, so the line keeps its end, or its lack of one.
    m_text.replace(start, end - start, line);
}

void TStringLineList::insertLine(int index, const QString& line)
{
    if (index < 0)
        return;
    if (index >= lineCount()) {
        appendLine(line);
        return;
    }
    m_text.insert(lineStart(index), line + LineEnd);
}

void TStringLineList::removeLine(int index)
{
    const int count = lineCount();
    if (index < 0 || index >= count)
        return;
    const qsizetype start = lineStart(index);
    const qsizetype end = m_text.indexOf(LineEnd, start);
    if (end >= 0)
        m_text.remove(start, end + LineEnd.size() - start);
    else if (start == 0)
        m_text.clear();
    else // the last line has no line end: the one before it goes along
        m_text.truncate(start - LineEnd.size());
}

void TStringLineList::replaceLinesFrom(int index, const QStringList& lines)
{
    if (index < 0)
        return;
    if (index >= lineCount()) {
        for (const QString& line : lines)
            appendLine(line);
        return;
    }
    // The cut falls just after a line end or at 0, so the new lines can simply be added.
    m_text.truncate(lineStart(index));
    for (const QString& line : lines)
        m_text += line + LineEnd;
}

void ILineList::setText(const QString& text)
{
    QStringList lines = text.split(QLatin1String("\r\n"));
    // "a\r\n" splits into "a" and an empty piece, which would become an extra line. Empty text
    // gives just one empty piece, so the list ends up empty.
    if (lines.constLast().isEmpty())
        lines.removeLast();
    clear();
    replaceLinesFrom(0, lines);
}
