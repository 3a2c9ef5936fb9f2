#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// The one error type of the program's own code. The message is the text the
// user sees in the error box, exactly as it stands (the box adds the closing
// full stop where one is due).
class ZavikError : public std::exception {
public:
    explicit ZavikError(QString message)
        : m_message(std::move(message)), m_utf8(m_message.toUtf8())
    {
    }
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};
