// Fuzz target: the set-file reader. Whatever it takes must write back to a
// file that reads as the same set, with every path inside the folder and
// every label once; whatever it refuses is one ZavikError.
#include "document/ZavikError.h"
#include "work/SetFile.h"

#include <QCoreApplication>
#include <QSet>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    // The same bytes as a label from another tool's file (any UTF-16, as
    // JSON's escapes give it): one the set takes writes back as itself.
    if (size % 2 == 0 && size <= 2 * (SetFileMaxLabelLength + 1)) {
        const QString label = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), qsizetype(size / 2));
        if (IsSetLabel(label)) {
            TSetFile one;
            one.labels.push_back(TSetLabel{label, SetLabelColor(int(size))});
            if (!(ReadSetFile(WriteSetFile(one)) == one))
                std::abort();
        }
    }
    TSetFile set;
    try {
        set = ReadSetFile(bytes);
    } catch (const ZavikError&) {
        return 0;
    }
    if (!(ReadSetFile(WriteSetFile(set)) == set))
        std::abort();
    QSet<QString> labels;
    for (const TSetLabel& l : set.labels)
        if (l.name.isEmpty() || l.name.size() > SetFileMaxLabelLength || l.color > 0xFFFFFF || labels.contains(l.name))
            std::abort();
        else
            labels.insert(l.name);
    for (const QString& path : set.done)
        if (!IsSetRelativePath(path))
            std::abort();
    return 0;
}
