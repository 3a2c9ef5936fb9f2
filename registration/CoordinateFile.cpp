/*
 * Encodes the list's text as UTF-8 before the file is opened for writing, then passes the bytes on
 * through SaveThroughTemporary.
 */
#include "registration/CoordinateFile.h"

#include "document/SafeFile.h"

#include <QIODevice>

QByteArray CoordinateFileBytes(const QString& listText)
{
    return listText.toUtf8();
}

void SaveCoordinateFile(const QString& listText, const QString& fileName)
{
    const QByteArray bytes = CoordinateFileBytes(listText);
    SaveThroughTemporary(fileName, [&](QIODevice& file) { WriteAll(file, bytes.constData(), bytes.size()); });
}
