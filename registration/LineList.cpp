#include "registration/LineList.h"

static const QLatin1StringView LineEnd("\r\n");

void TStringLineList::appendLine(const QString& line)
{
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
    m_text.truncate(previousEnd < 0 ? 0 : previousEnd + LineEnd.size());
}

int TStringLineList::lineCount() const
{
    if (m_text.isEmpty())
        return 0;
    const int ends = static_cast<int>(m_text.count(LineEnd));
    return m_text.endsWith(LineEnd) ? ends : ends + 1;
}
