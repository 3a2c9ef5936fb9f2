#pragma once

#include <QString>
#include <QStringList>

// A text list whose lines are kept as one text with CR LF line ends. The
// registration appends at the end and removes from the end; editing the
// outline also works on one line in the middle. An implementation makes the
// end operations and the one-line ones cost the same whatever the list's
// length.
//
// Lines are numbered from 0; an index names one of the lineCount() lines.
class ILineList {
public:
    virtual ~ILineList() = default;
    // Appends the line with a line end after it; when the text ends in a line
    // without line end (typed by the user), a line end goes first instead, so
    // the text again ends without one.
    virtual void appendLine(const QString& line) = 0;
    // Removes the last line together with the line end after it, if any; the
    // line end before it stays. An empty list stays empty.
    virtual void removeLastLine() = 0;
    // Line ends count lines; an empty last line is not counted.
    virtual int lineCount() const = 0;
    virtual void clear() = 0;
    // The whole text, CR LF between lines.
    virtual QString text() const = 0;

    // The line's text takes the place of line `index`; its line end stays.
    virtual void replaceLine(int index, const QString& line) = 0;
    // A line with its line end goes in before line `index`; at lineCount()
    // it is appended as appendLine appends.
    virtual void insertLine(int index, const QString& line) = 0;
    // Line `index` goes with its line end; the last line, when it has none,
    // takes the line end before it along.
    virtual void removeLine(int index) = 0;
    // Lines `index` to the end are replaced by `lines`, each with a line end;
    // index may be lineCount(), which appends them. One change, however many
    // lines it touches.
    virtual void replaceLinesFrom(int index, const QStringList& lines) = 0;
    // The whole text becomes this one, as a work file kept it. This form
    // gives every line its line end; a list that can end in a line without
    // one (typed text) takes the text exactly.
    virtual void setText(const QString& text);
};

// The plain-text form of the list rules; the reference the widget list is
// checked against, and the list used where no widget is needed.
class TStringLineList final : public ILineList {
public:
    TStringLineList() = default;
    explicit TStringLineList(QString text) : m_text(std::move(text)) {}
    void appendLine(const QString& line) override;
    void removeLastLine() override;
    int lineCount() const override;
    void clear() override { m_text.clear(); }
    QString text() const override { return m_text; }
    void replaceLine(int index, const QString& line) override;
    void insertLine(int index, const QString& line) override;
    void removeLine(int index) override;
    void replaceLinesFrom(int index, const QStringList& lines) override;
    void setText(const QString& text) override { m_text = text; }

private:
    // Where line `index` starts in the text; the text's size past the last.
    qsizetype lineStart(int index) const;

    QString m_text;
};
