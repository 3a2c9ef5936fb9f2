#pragma once

#include "registration/LineList.h"

#include <QPlainTextEdit>

// A list widget whose lines are the text blocks of the editor: appending and
// removing touch only the last blocks, and a line in the middle is found
// through the document's block tree, so a click or a point's edit costs the
// same with ten lines as with ten thousand.
class TMemo : public QPlainTextEdit, public ILineList {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent = nullptr);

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

protected:
    void keyPressEvent(QKeyEvent* event) override;

    // Wraps a change the program makes: the editor's undo forgets what was
    // typed before, so that it never takes back the program's lines.
    class TProgramChange {
    public:
        explicit TProgramChange(TMemo* memo);
        ~TProgramChange();
        TProgramChange(const TProgramChange&) = delete;
        TProgramChange& operator=(const TProgramChange&) = delete;

    private:
        TMemo* m_memo;
    };

private:
    bool m_typingUndo = false;
};

// The read-only list of pairs of lines (a point's X and Y assignment): two
// lines to a text block, a line separator between them. Shown and copied
// exactly as two lines; but renumbering every pair after an inserted point
// rebuilds half as many blocks, which is what such a change costs the editor.
// Its text comes only through the list operations.
class TPairedMemo final : public TMemo {
    Q_OBJECT
public:
    using TMemo::TMemo;

    void appendLine(const QString& line) override;
    void removeLastLine() override;
    int lineCount() const override;
    QString text() const override;
    void replaceLine(int index, const QString& line) override;
    void insertLine(int index, const QString& line) override;
    void removeLine(int index) override;
    void replaceLinesFrom(int index, const QStringList& lines) override;

private:
    // Blocks that hold lines; the block after them is the empty last one.
    int pairBlocks() const;
    bool lastBlockHoldsOneLine() const;
    // Where line `index` starts and ends in the document.
    std::pair<int, int> lineRange(int index) const;
    QStringList linesFrom(int index) const;
};
