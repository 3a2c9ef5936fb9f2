#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <exception>

// What went wrong, where a caller acts on it: the command-line tools end
// with another status when memory ran out than when a file is bad.
enum class TErrorKind : uint8_t {
    Plain,
    SizeCap,     // the picture claims more pixels than the program takes
    OutOfMemory, // the memory asked for was not there
};

// The one error type of the program's own code. The message is the text the
// user sees in the error box, exactly as it stands (the box adds the closing
// full stop where one is due). The command-line tools speak English
// throughout: where the window's text is Dutch, or says less than a script
// needs (a picture beyond the size cap is "Out of memory" in the window),
// the error carries the tools' own text as well.
class ZavikError : public std::exception {
public:
    explicit ZavikError(QString message, TErrorKind kind = TErrorKind::Plain)
        : m_message(std::move(message)), m_english(m_message), m_utf8(m_message.toUtf8()), m_kind(kind)
    {
    }
    ZavikError(QString message, QString english, TErrorKind kind = TErrorKind::Plain)
        : m_message(std::move(message)), m_english(std::move(english)), m_utf8(m_message.toUtf8()), m_kind(kind)
    {
    }
    // Memory that was asked for and not given.
    static ZavikError OutOfMemory() { return ZavikError(QStringLiteral("Out of memory"), TErrorKind::OutOfMemory); }

    const QString& message() const noexcept { return m_message; }
    // The text for the command-line tools.
    const QString& english() const noexcept { return m_english; }
    TErrorKind kind() const noexcept { return m_kind; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QString m_english;
    QByteArray m_utf8;
    TErrorKind m_kind;
};
