#include "ui/Memo.h"

#include <QKeyEvent>
#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

TTextLines::TTextLines(QObject* documentParent) : m_document(new QTextDocument(documentParent))
{
    m_document->setDocumentLayout(new QPlainTextDocumentLayout(m_document));
    // The program keeps its own undo; the editor's would let Ctrl+Z take back
    // a registered line behind the registration's back, and it grows with
    // every click.
    m_document->setUndoRedoEnabled(false);
}

TTextLines::~TTextLines()
{
    // A list that goes (its outline removed for good) may still be what a
    // list shows until the window follows: its text goes a moment later.
    if (m_document)
        m_document->deleteLater();
}

void TTextLines::setTypingUndo(bool on)
{
    m_typingUndo = on;
    m_document->setUndoRedoEnabled(on);
}

TTextLines::TProgramChange::TProgramChange(TTextLines* lines) : m_lines(lines)
{
    // Turning the editor's undo off forgets its history; it starts afresh
    // after this change, with nothing before it to take back.
    if (m_lines->m_typingUndo)
        m_lines->document()->setUndoRedoEnabled(false);
}

TTextLines::TProgramChange::~TProgramChange()
{
    if (m_lines->m_typingUndo)
        m_lines->document()->setUndoRedoEnabled(true);
}

// The document's text with CR LF between its blocks (and, for a list of
// pairs, between the two lines of a block), from its text as stored in one
// pass: walking the blocks took the window half a second for a list of
// 700,000 lines at every autosave.
static QString LinesText(const QTextDocument& document, bool pairs)
{
    const QString raw = document.toRawText();
    QString text;
    text.reserve(raw.size() + raw.size() / 8);
    qsizetype from = 0;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c == QChar::ParagraphSeparator || (pairs && c == QChar::LineSeparator)) {
            text += QStringView(raw).sliced(from, i - from);
            text += QLatin1String("\r\n");
            from = i + 1;
        }
    }
    text += QStringView(raw).sliced(from);
    return text;
}

static bool LastBlockIsEmpty(const QTextDocument* document)
{
    return document->lastBlock().length() <= 1;
}

void TTextLines::appendLine(const QString& line)
{
    const TProgramChange change(this);
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    if (LastBlockIsEmpty(document()))
        cursor.insertText(line + u'\n');
    else
        cursor.insertText(u'\n' + line);
}

void TTextLines::removeLastLine()
{
    const TProgramChange change(this);
    QTextDocument* doc = document();
    if (doc->isEmpty())
        return;
    const QTextBlock last = doc->lastBlock();
    QTextCursor cursor(doc);
    if (LastBlockIsEmpty(doc)) {
        cursor.setPosition(last.previous().position());
        cursor.setPosition(last.position(), QTextCursor::KeepAnchor);
    } else {
        cursor.setPosition(last.position());
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    }
    cursor.removeSelectedText();
}

int TTextLines::lineCount() const
{
    return document()->blockCount() - (LastBlockIsEmpty(document()) ? 1 : 0);
}

void TTextLines::clear()
{
    const TProgramChange change(this);
    m_document->clear();
}

QString TTextLines::text() const
{
    return LinesText(*document(), false);
}

void TTextLines::setText(const QString& text)
{
    const TProgramChange change(this);
    // In one pass: replacing in place moves the rest of the text at every
    // line end, hours for a list of millions of lines.
    QString plain;
    plain.reserve(text.size());
    qsizetype from = 0;
    for (qsizetype end; (end = text.indexOf(QLatin1String("\r\n"), from)) >= 0; from = end + 2) {
        plain += QStringView(text).sliced(from, end - from);
        plain += u'\n';
    }
    plain += QStringView(text).sliced(from);
    document()->setPlainText(plain);
}

void TTextLines::replaceLine(int index, const QString& line)
{
    const TProgramChange change(this);
    if (index < 0 || index >= lineCount())
        return;
    const QTextBlock block = document()->findBlockByNumber(index);
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(line);
}

void TTextLines::insertLine(int index, const QString& line)
{
    const TProgramChange change(this);
    if (index < 0)
        return;
    if (index >= lineCount()) {
        appendLine(line);
        return;
    }
    QTextCursor cursor(document()->findBlockByNumber(index));
    cursor.insertText(line + u'\n');
}

void TTextLines::removeLine(int index)
{
    const TProgramChange change(this);
    if (index < 0 || index >= lineCount())
        return;
    const QTextBlock block = document()->findBlockByNumber(index);
    QTextCursor cursor(document());
    if (block.next().isValid()) {
        cursor.setPosition(block.position());
        cursor.setPosition(block.next().position(), QTextCursor::KeepAnchor);
    } else if (block.previous().isValid()) {
        // The last line, without line end: the one before it goes along.
        cursor.setPosition(block.previous().position() + block.previous().length() - 1);
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    } else {
        cursor.select(QTextCursor::Document);
    }
    cursor.removeSelectedText();
}

void TTextLines::replaceLinesFrom(int index, const QStringList& lines)
{
    const TProgramChange change(this);
    if (index < 0)
        return;
    if (index >= lineCount()) {
        for (const QString& line : lines)
            appendLine(line);
        return;
    }
    qsizetype size = 0;
    for (const QString& line : lines)
        size += line.size() + 1;
    QString text;
    text.reserve(size);
    for (const QString& line : lines) {
        text += line;
        text += u'\n';
    }
    QTextCursor cursor(document());
    cursor.setPosition(document()->findBlockByNumber(index).position());
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.insertText(text);
}

// --- TPairedTextLines ----------------------------------------------------------

namespace {
constexpr QChar Separator = QChar::LineSeparator;

// Lines laid out two to a block, each block ended by a paragraph end.
void AppendPairs(QString& text, const QStringList& lines, qsizetype from)
{
    for (qsizetype i = from; i < lines.size(); ++i) {
        text += lines[i];
        text += (i - from) % 2 == 0 && i + 1 < lines.size() ? Separator : QChar(u'\n');
    }
}

qsizetype TextSize(const QStringList& lines)
{
    qsizetype size = 0;
    for (const QString& line : lines)
        size += line.size() + 1;
    return size;
}
} // namespace

void TPairedTextLines::setText(const QString& text)
{
    const TProgramChange change(this);
    QStringList lines = text.split(QLatin1String("\r\n"));
    if (lines.constLast().isEmpty())
        lines.removeLast();
    // The whole document at once: line by line, thousands of pairs would
    // each be a change of the editor's.
    QString pairs;
    pairs.reserve(TextSize(lines));
    AppendPairs(pairs, lines, 0);
    document()->setPlainText(pairs);
}

int TPairedTextLines::pairBlocks() const
{
    return document()->blockCount() - 1;
}

bool TPairedTextLines::lastBlockHoldsOneLine() const
{
    const int blocks = pairBlocks();
    return blocks > 0 && !document()->findBlockByNumber(blocks - 1).text().contains(Separator);
}

int TPairedTextLines::lineCount() const
{
    return 2 * pairBlocks() - (lastBlockHoldsOneLine() ? 1 : 0);
}

std::pair<int, int> TPairedTextLines::lineRange(int index) const
{
    const QTextBlock block = document()->findBlockByNumber(index / 2);
    const QString text = block.text();
    const qsizetype separator = text.indexOf(Separator);
    const int start = block.position();
    if (index % 2 == 0)
        return {start, start + int(separator < 0 ? text.size() : separator)};
    return {start + int(separator) + 1, start + int(text.size())};
}

QString TPairedTextLines::text() const
{
    return LinesText(*document(), true);
}

void TPairedTextLines::appendLine(const QString& line)
{
    QTextCursor cursor(document());
    if (lastBlockHoldsOneLine()) {
        const QTextBlock block = document()->findBlockByNumber(pairBlocks() - 1);
        cursor.setPosition(block.position() + block.length() - 1);
        cursor.insertText(Separator + line);
    } else {
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(line + u'\n');
    }
}

void TPairedTextLines::removeLastLine()
{
    const int blocks = pairBlocks();
    if (blocks == 0)
        return;
    const QTextBlock block = document()->findBlockByNumber(blocks - 1);
    QTextCursor cursor(document());
    if (lastBlockHoldsOneLine()) {
        cursor.setPosition(block.position());
        cursor.setPosition(block.next().position(), QTextCursor::KeepAnchor);
    } else {
        cursor.setPosition(block.position() + int(block.text().indexOf(Separator)));
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    }
    cursor.removeSelectedText();
}

void TPairedTextLines::replaceLine(int index, const QString& line)
{
    if (index < 0 || index >= lineCount())
        return;
    const auto [start, end] = lineRange(index);
    QTextCursor cursor(document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.insertText(line);
}

QStringList TPairedTextLines::linesFrom(int index) const
{
    QStringList lines;
    const int count = lineCount();
    for (int i = index; i < count; ++i) {
        const auto [start, end] = lineRange(i);
        const QTextBlock block = document()->findBlock(start);
        lines.append(block.text().mid(start - block.position(), end - start));
    }
    return lines;
}

void TPairedTextLines::insertLine(int index, const QString& line)
{
    if (index < 0)
        return;
    QStringList lines = linesFrom(index);
    lines.prepend(line);
    replaceLinesFrom(index, lines);
}

void TPairedTextLines::removeLine(int index)
{
    if (index < 0 || index >= lineCount())
        return;
    QStringList lines = linesFrom(index);
    lines.removeFirst();
    replaceLinesFrom(index, lines);
}

void TPairedTextLines::replaceLinesFrom(int index, const QStringList& lines)
{
    const int count = lineCount();
    if (index < 0)
        return;
    if (index >= count) {
        for (const QString& line : lines)
            appendLine(line);
        return;
    }
    QString text;
    text.reserve(TextSize(lines) + 1);
    QTextCursor cursor(document());
    const QTextBlock block = document()->findBlockByNumber(index / 2);
    if (index % 2 == 0) {
        cursor.setPosition(block.position());
        AppendPairs(text, lines, 0);
    } else {
        // From the separator on, which goes if no line follows it now.
        cursor.setPosition(block.position() + int(block.text().indexOf(Separator)));
        if (!lines.isEmpty()) {
            text += Separator;
            text += lines.front();
        }
        text += u'\n';
        AppendPairs(text, lines, 1);
    }
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.insertText(text);
}

// --- TMemo ------------------------------------------------------------------------

TMemo::TMemo(QWidget* parent, bool paired) : QPlainTextEdit(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A list holds no tabs: Tab moves the focus on, as in any form.
    setTabChangesFocus(true);
    // Its own lines until it is given others to show; their text is a child
    // of the list, gone with it.
    if (paired)
        m_own = std::make_unique<TPairedTextLines>(this);
    else
        m_own = std::make_unique<TTextLines>(this);
    showLines(m_own.get());
}

TMemo::~TMemo()
{
    // The lines shown may be another's and outlive this list: the editor
    // lets go of their text first, telling no one (the window is going).
    blockSignals(true);
    QPlainTextEdit::setDocument(nullptr);
}

void TMemo::showLines(TTextLines* lines)
{
    // Told by their text, not only by where they lie: an outline's lists
    // that went are often followed by new ones made in the same memory,
    // while the old text still waits to go (its editor would show it on,
    // and read it once it is freed).
    if (lines == m_shown && document() == lines->document())
        return;
    m_shown = lines;
    QPlainTextEdit::setDocument(lines->document());
    lines->document()->setDefaultFont(font());
    lines->setTypingUndo(m_typingUndo);
}

void TMemo::setTypingUndo(bool on)
{
    m_typingUndo = on;
    m_shown->setTypingUndo(on);
}

void TMemo::keyPressEvent(QKeyEvent* event)
{
    // Shift+Enter would insert a soft line break inside a block, a line end
    // that is no line end of the list; make it an ordinary one.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & Qt::ShiftModifier)) {
        if (!isReadOnly())
            textCursor().insertText(QStringLiteral("\n"));
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

TPairedMemo::TPairedMemo(QWidget* parent) : TMemo(parent, true)
{
}
