#pragma once

#include <QString>

// A text list whose lines are kept as one text with CR LF line ends. The
// registration only ever appends at the end and removes from the end, so an
// implementation can make both cost the same whatever the list's length.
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

private:
    QString m_text;
};
