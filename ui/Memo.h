#pragma once

#include "registration/LineList.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <memory>

class QTextDocument;

// A list's lines kept as the text blocks of a document of their own:
// appending and removing touch only the last blocks, and a line in the
// middle is found through the document's block tree, so a click or a
// point's edit costs the same with ten lines as with ten thousand. Every
// outline has a pair of them; a list on the screen (TMemo) shows the pair
// of the current outline, so that switching outlines copies no text and
// typed text stays with its outline.
class TTextLines : public ILineList {
public:
    // The document is a child of `documentParent` (the window), and goes at
    // the latest with it.
    explicit TTextLines(QObject* documentParent);
    ~TTextLines() override;
    TTextLines(const TTextLines&) = delete;
    TTextLines& operator=(const TTextLines&) = delete;

    QTextDocument* document() const { return m_document; }
    // Ctrl+Z takes back what the user typed since the program last wrote to
    // the list; what the program writes (registered lines) is never undone
    // by the editor, only by the undo command.
    void setTypingUndo(bool on);

    void appendLine(const QString& line) override;
    void removeLastLine() override;
    int lineCount() const override;
    void clear() override;
    QString text() const override;
    void replaceLine(int index, const QString& line) override;
    void insertLine(int index, const QString& line) override;
    void removeLine(int index) override;
    void replaceLinesFrom(int index, const QStringList& lines) override;
    void setText(const QString& text) override;

protected:
    // Wraps a change the program makes: the editor's undo forgets what was
    // typed before, so that it never takes back the program's lines.
    class TProgramChange {
    public:
        explicit TProgramChange(TTextLines* lines);
        ~TProgramChange();
        TProgramChange(const TProgramChange&) = delete;
        TProgramChange& operator=(const TProgramChange&) = delete;

    private:
        TTextLines* m_lines;
    };

private:
    QPointer<QTextDocument> m_document;
    bool m_typingUndo = false;
};

// The lines of pairs (a point's X and Y assignment): two lines to a text
// block, a line separator between them. Shown and copied exactly as two
// lines; but renumbering every pair after an inserted point rebuilds half as
// many blocks, which is what such a change costs the editor. Its text comes
// only through the list operations.
class TPairedTextLines final : public TTextLines {
public:
    using TTextLines::TTextLines;

    void appendLine(const QString& line) override;
    void removeLastLine() override;
    int lineCount() const override;
    QString text() const override;
    void replaceLine(int index, const QString& line) override;
    void insertLine(int index, const QString& line) override;
    void removeLine(int index) override;
    void replaceLinesFrom(int index, const QStringList& lines) override;
    // Pairs of lines, each with its line end, whatever the text ends in:
    // only the program writes this list.
    void setText(const QString& text) override;

private:
    // Blocks that hold lines; the block after them is the empty last one.
    int pairBlocks() const;
    bool lastBlockHoldsOneLine() const;
    // Where line `index` starts and ends in the document.
    std::pair<int, int> lineRange(int index) const;
    QStringList linesFrom(int index) const;
};

// A list on the screen: the lines it shows (its own at first, an outline's
// once given), and as a line list those lines.
class TMemo : public QPlainTextEdit, public ILineList {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent = nullptr) : TMemo(parent, false) {}
    ~TMemo() override;

    // Shows these lines (they must outlive the showing, or be replaced).
    void showLines(TTextLines* lines);
    TTextLines* lines() const { return m_shown; }
    void setTypingUndo(bool on);

    void appendLine(const QString& line) override { m_shown->appendLine(line); }
    void removeLastLine() override { m_shown->removeLastLine(); }
    int lineCount() const override { return m_shown->lineCount(); }
    void clear() override { m_shown->clear(); }
    QString text() const override { return m_shown->text(); }
    void replaceLine(int index, const QString& line) override { m_shown->replaceLine(index, line); }
    void insertLine(int index, const QString& line) override { m_shown->insertLine(index, line); }
    void removeLine(int index) override { m_shown->removeLine(index); }
    void replaceLinesFrom(int index, const QStringList& lines) override { m_shown->replaceLinesFrom(index, lines); }
    void setText(const QString& text) override { m_shown->setText(text); }

protected:
    TMemo(QWidget* parent, bool paired);
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<TTextLines> m_own;
    TTextLines* m_shown = nullptr;
    bool m_typingUndo = false;
};

// The read-only list of pairs of lines, its own lines paired.
class TPairedMemo final : public TMemo {
    Q_OBJECT
public:
    explicit TPairedMemo(QWidget* parent = nullptr);
};
