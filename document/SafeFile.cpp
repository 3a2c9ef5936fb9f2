#include "document/SafeFile.h"

#include "document/ZavikError.h"

#include <QSaveFile>

void SaveThroughTemporary(const QString& fileName, const std::function<void(QIODevice&)>& write)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw ZavikError(QStringLiteral("Cannot create file %1").arg(fileName));
    write(file);
    if (!file.commit())
        throw ZavikError(QStringLiteral("Stream write error"));
}

void WriteAll(QIODevice& device, const char* data, qint64 size)
{
    if (size > 0 && device.write(data, size) != size)
        throw ZavikError(QStringLiteral("Stream write error"));
}
