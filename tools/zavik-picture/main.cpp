// zavik-picture: the program's own picture code on the command line.
//   zavik-picture info FILE         width, height, bits per pixel, palette size, header form
//   zavik-picture convert IN OUT    load IN as the open command does, write OUT as the save command does
#include "document/BmpFile.h"
#include "document/PictureFile.h"
#include "document/ZavikError.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

namespace {

int Usage()
{
    std::fputs("usage: zavik-picture info FILE\n"
               "       zavik-picture convert IN OUT\n",
               stderr);
    return 2;
}

const char* HeaderForm(const TPixelFormat& f)
{
    if (f.headerForm == TBmpHeaderForm::Core)
        return "core (12 bytes)";
    switch (f.headerSize) {
    case 40: return "info (40 bytes)";
    case 108: return "v4 (108 bytes)";
    case 124: return "v5 (124 bytes)";
    default: return "info";
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments().mid(1);
    try {
        if (args.size() == 2 && args[0] == QLatin1String("info")) {
            const TBitmap bitmap = LoadPictureFile(args[1]);
            const TPixelFormat& f = bitmap.format();
            std::printf("width: %d\nheight: %d\nbits per pixel: %d\npalette: %d\nheader: %s\n", bitmap.width(),
                        bitmap.height(), f.bitsPerPixel, int(f.bitsPerPixel <= 8 ? f.palette.size() : 0),
                        HeaderForm(f));
            return 0;
        }
        if (args.size() == 3 && args[0] == QLatin1String("convert")) {
            SaveBmpFile(LoadPictureFile(args[1]), args[2]);
            return 0;
        }
    } catch (const ZavikError& error) {
        std::fprintf(stderr, "zavik-picture: %s\n", error.message().toLocal8Bit().constData());
        return 1;
    }
    return Usage();
}
