#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// A file's name as the file system holds it (bytes) and as it is shown. A
// name from a dialog or the program is text; a name from the command line is
// bytes, which need not be valid UTF-8 and are passed to the system as they
// are, so "café" in Latin-1 opens as it is called.
struct TFilePath {
    QByteArray native;
    QString shown;

    TFilePath(const QString& name) : native(QFile::encodeName(name)), shown(name) {}
    TFilePath(const char* name) : TFilePath(QString::fromUtf8(name)) {}
    static TFilePath FromNative(const QByteArray& bytes)
    {
        TFilePath path{QString()};
        path.native = bytes;
        path.shown = QFile::decodeName(bytes);
        return path;
    }
};

// Opens `file` for reading by the bytes of `name` (plus `extra` modes);
// false when it cannot be opened, with nothing left open.
bool TryOpenToRead(QFile& file, const TFilePath& name, QIODevice::OpenMode extra = {});
// The same, and an error "Cannot open file NAME" when it cannot.
void OpenToRead(QFile& file, const TFilePath& name, QIODevice::OpenMode extra = {});
