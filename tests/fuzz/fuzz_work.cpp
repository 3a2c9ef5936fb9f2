// Fuzz target: the work-file reader. Whatever it takes must write back to a
// file that reads as the same work, and a blank work must go onto a session
// and come out of it unchanged; whatever it refuses is one ZavikError.
#include "document/ZavikError.h"
#include "registration/LineList.h"
#include "registration/RegistrationSession.h"
#include "work/WorkFile.h"

#include <QCoreApplication>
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
    TWork work;
    try {
        work = ReadWork(bytes);
    } catch (const ZavikError&) {
        return 0;
    }
    if (!(ReadWork(WriteWork(work)) == work))
        std::abort();
    // Small blank works go onto a session, as a restore would put them.
    if (work.blank && work.pointCount() <= 256 && int64_t{work.width} * work.height <= 256 * 256) {
        TRegistrationSession session([](bool) { return std::make_unique<TStringLineList>(); });
        session.formCreate();
        session.restoreWork(TBitmap(), QString(), TPictureStamp(), work);
        const TWork back = session.captureWork();
        if (!(back.outlines == work.outlines) || back.current != work.current)
            std::abort();
    }
    return 0;
}
