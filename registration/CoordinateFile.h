#pragma once

#include <QByteArray>
#include <QString>

// A coordinate file is the list's text byte for byte: its CR LF line ends as
// they stand, no header, no byte-order mark; an empty list is an empty file.
// The lines the program writes are ASCII, so they are one byte a character
// in any code page; text the user typed into the comma list is written as
// UTF-8, the encoding every editor and compiler of today reads.
QByteArray CoordinateFileBytes(const QString& listText);

// Writes the list's text to the file through a temporary file that replaces
// it only when complete: "Cannot create file %s", "Stream write error".
void SaveCoordinateFile(const QString& listText, const QString& fileName);
