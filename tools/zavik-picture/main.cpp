// zavik-picture: the program's own picture code on the command line.
//   zavik-picture info FILE         what the file is (kind, header, depth, compression, palette;
//                                   for a JPEG its coding and components), then what it becomes
//   zavik-picture convert IN OUT    load IN as the open command does, write OUT as the save command does
//                                   ("-": a BMP to standard output)
// Exit status 0, 1 with one line on standard error when a file cannot be
// read or written (or memory runs out), 2 for a wrong command line.
#include "document/BmpFile.h"
#include "document/JpegFile.h"
#include "document/PictureFile.h"
#include "document/ZavikError.h"
#include "../ToolSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <new>
#include <unistd.h>

namespace {

const char* Name = "zavik-picture";

const char* const Help =
    "Usage: zavik-picture info FILE\n"
    "       zavik-picture convert IN OUT\n"
    "Zavik's own picture code on the command line.\n"
    "\n"
    "  info FILE        what the file is (kind; for a BMP its header form, depth, compression,\n"
    "                   palette and masks; for a JPEG its coding and components; for a PNG its\n"
    "                   colour type), then what it becomes as a bitmap\n"
    "  convert IN OUT   read IN as Zavik opens a picture (BMP, JPEG, PNG, GIF, TIFF, WebP) and\n"
    "                   write OUT as Zavik saves one: PNG for a name ending in .png, else BMP;\n"
    "                   OUT \"-\" writes the BMP to standard output\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n"
    "\n"
    "\"--\" ends the options: a name that starts with \"-\" comes after it. A FIFO is read once.\n"
    "\n"
    "Exit status: 0 when done, 1 when a file cannot be read or written, is larger than Zavik\n"
    "takes (268,435,456 pixels) or memory runs out, 2 for a wrong command line.\n";

// Prints the short form on standard error and hands back the exit status, so a caller refuses a
// command line with "return Usage()" and standard output stays empty.
int Usage()
{
    std::fputs("usage: zavik-picture info FILE\n"
               "       zavik-picture convert IN OUT\n"
               "       zavik-picture --help | --version\n",
               stderr);
    return 2;
}

// The size that a BMP header states for itself tells which form it has. A size outside the list is
// shown as a plain number instead of being refused, so the description still names what the file
// says.
QString HeaderForm(uint32_t size)
{
    switch (size) {
    case 12: return QStringLiteral("core (12 bytes)");
    case 16: return QStringLiteral("OS/2 2.x, short (16 bytes)");
    case 40: return QStringLiteral("info (40 bytes)");
    case 52: return QStringLiteral("v2 (52 bytes)");
    case 56: return QStringLiteral("v3 (56 bytes)");
    case 64: return QStringLiteral("OS/2 2.x (64 bytes)");
    case 108: return QStringLiteral("v4 (108 bytes)");
    case 124: return QStringLiteral("v5 (124 bytes)");
    default: return QStringLiteral("%1 bytes").arg(size);
    }
}

// Codes without a name here, such as 4 or 5, come out as the bare number. Codes 3 and 6 are the
// two for which FileDescription also prints the masks, so the two places have to agree.
QString Compression(uint32_t compression)
{
    switch (compression) {
    case 0: return QStringLiteral("none");
    case 1: return QStringLiteral("RLE8");
    case 2: return QStringLiteral("RLE4");
    case 3: return QStringLiteral("bitfields");
    case 6: return QStringLiteral("alpha bitfields");
    default: return QString::number(compression);
    }
}

// What the file is, from its bytes at the device's start (which is left at
// its start again).
QString FileDescription(QIODevice& device, TPictureKind kind)
{
    QString text;
    switch (kind) {
    case TPictureKind::Bmp: {
        const TBmpFileInfo b = InspectBmp(device);
        text += QStringLiteral("kind: BMP\nheader: %1\nwidth: %2\nheight: %3%4\nbits per pixel: %5\ncompression: %6\n")
                    .arg(HeaderForm(b.headerSize))
                    .arg(b.width)
                    .arg(b.height)
                    .arg(b.topDown ? QStringLiteral(" (top row first)") : QString())
                    .arg(b.bitsPerPixel)
                    .arg(Compression(b.compression));
        // At 8 bits or fewer a pixel is an index into the palette, so the count of entries
        // matters. For deeper pictures the line is left out.
        if (b.bitsPerPixel <= 8)
            text += QStringLiteral("palette: %1\n").arg(b.paletteEntries);
        // Each mask is padded to eight hexadecimal digits, so that its bit positions can be
        // compared by eye: 0xff00 for green is written as 0000ff00.
        if (b.compression == 3 || b.compression == 6)
            text += QStringLiteral("masks: red %1, green %2, blue %3, alpha %4\n")
                        .arg(b.masks[0], 8, 16, QLatin1Char('0'))
                        .arg(b.masks[1], 8, 16, QLatin1Char('0'))
                        .arg(b.masks[2], 8, 16, QLatin1Char('0'))
                        .arg(b.masks[3], 8, 16, QLatin1Char('0'));
        break;
    }
    case TPictureKind::Jpeg: {
        // InspectJpeg takes a pointer and a length, not a device, so the whole file is read first.
        // The array has to stay alive for as long as the pointer is in use.
        const QByteArray bytes = device.readAll();
        const TJpegFileInfo j = InspectJpeg(reinterpret_cast<const uchar*>(bytes.constData()), size_t(bytes.size()));
        QStringList sampling;
        // One "WxH" for each entry in the order InspectJpeg gives them, so entries of 2x2, 1x1 and
        // 1x1 read "2x2 1x1 1x1".
        for (const QSize& s : j.sampling)
            sampling << QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
        text += QStringLiteral("kind: JPEG\ncoding: %1, %2\nwidth: %3\nheight: %4\ncomponents: %5, %6, sampling %7\n")
                    .arg(j.progressive ? QStringLiteral("progressive") : QStringLiteral("sequential"))
                    .arg(j.arithmetic ? QStringLiteral("arithmetic") : QStringLiteral("Huffman"))
                    .arg(j.width)
                    .arg(j.height)
                    .arg(j.components)
                    .arg(j.colourSpace, sampling.join(u' '));
        break;
    }
    case TPictureKind::Png: {
        // 33 bytes are the 8 of the signature and the whole IHDR chunk: 4 for its length, 4 for
        // its type, 13 of data and 4 of checksum.
        const QByteArray head = device.read(33);
        // The length is tested first because the code below indexes up to byte 28 without looking
        // again. The chunk type stands at 12, after the signature and the chunk's length. The
        // checksum is not compared.
        if (head.size() < 33 || !head.startsWith("\x89PNG\r\n\x1a\n") || head.mid(12, 4) != "IHDR")
            throw ZavikError(QStringLiteral("PNG image is not valid"));
        // PNG numbers have their highest byte first. Each byte passes through uchar because a
        // plain char may be signed, and 0x80 and up would then spread ones over the higher bits.
        // The bytes 00 00 01 0d give 256 + 13 = 269.
        const auto u32 = [&](int at) {
            return uint32_t(uchar(head[at])) << 24 | uint32_t(uchar(head[at + 1])) << 16
                | uint32_t(uchar(head[at + 2])) << 8 | uchar(head[at + 3]);
        };
        // Indexed by the PNG colour type. Types 1 and 5 do not exist in the standard, and their
        // empty entries keep the others at their own number; the test for less than 7 below guards
        // the end of the table.
        static const char* const types[] = {"grey", "", "RGB", "palette", "grey and alpha", "", "RGBA"};
        const int type = uchar(head[25]);
        // Offsets count from the start of the file: width at 16, height at 20, bit depth at 24,
        // colour type at 25 and interlacing at 28.
        text += QStringLiteral("kind: PNG\nwidth: %1\nheight: %2\ncolour: %3, %4 bits%5\n")
                    .arg(u32(16))
                    .arg(u32(20))
                    .arg(QLatin1String(type < 7 ? types[type] : "unknown"))
                    .arg(int(uchar(head[24])))
                    .arg(head[28] ? QStringLiteral(", interlaced") : QString());
        break;
    }
    case TPictureKind::Gif: text += QStringLiteral("kind: GIF\n"); break;
    case TPictureKind::Tiff: text += QStringLiteral("kind: TIFF\n"); break;
    case TPictureKind::Webp: text += QStringLiteral("kind: WebP\n"); break;
    default: break;
    }
    // Going back needs a device that can seek, which is why Info passes a memory buffer in place
    // of a pipe.
    device.seek(0);
    return text;
}

int Info(const TFilePath& path)
{
    const TPictureKind kind = ReadableKindOf(path);
    QFile file;
    OpenToRead(file, path);
    // A FIFO or a device can be read only once: its bytes are kept and read
    // from memory, for the description and for the picture alike.
    QByteArray bytes;
    QBuffer buffer;
    QIODevice* device = &file;
    // Asked after opening, when the file on disk is known. The bytes kept here serve twice:
    // through the buffer for the description, and directly for LoadPictureBytes.
    if (file.isSequential()) {
        bytes = file.readAll();
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        device = &buffer;
    }
    const QString description = FileDescription(*device, kind);
    // The device pointer doubles as the record of which way was taken. An ordinary file is read
    // afresh by its path, while a pipe's bytes are already used up and come from memory.
    const TBitmap bitmap = device == &buffer ? LoadPictureBytes(bytes, kind) : LoadPictureFile(path);
    const TPixelFormat& f = bitmap.format();
    QString text = description;
    text += QStringLiteral("as a bitmap: %1 x %2, %3 bits per pixel")
                .arg(bitmap.width())
                .arg(bitmap.height())
                .arg(f.bitsPerPixel);
    if (f.bitsPerPixel <= 8)
        text += QStringLiteral(", palette of %1").arg(f.palette.size());
    text += u'\n';
    // Written once both the description and the bitmap are there, so a picture that fails to load
    // leaves no half answer on standard output.
    Tool::Out(text.toUtf8());
    return Tool::Finish(Name);
}

// OUT stays as raw bytes until it has been compared with "-", and becomes a path after that.
int Convert(const TFilePath& in, const QByteArray& out)
{
    if (out != "-") {
        // The picture is loaded in full before SavePictureFile is entered, so an IN that cannot be
        // read leaves an existing OUT untouched.
        SavePictureFile(LoadPictureFile(in), Tool::Path(out));
        return Tool::Finish(Name);
    }
    // "-": the BMP goes to standard output, never to a file of that name;
    // a terminal is no place for it.
    if (::isatty(STDOUT_FILENO))
        return Tool::Message(Name, QStringLiteral("standard output is a terminal: send it to a file or a pipe"), 2);
    const TBitmap bitmap = LoadPictureFile(in);
    // The QFile below writes to the descriptor itself, past stdio's buffer. Text still waiting in
    // that buffer would otherwise come out after or amid the BMP.
    std::fflush(stdout);
    QFile output;
    // Unbuffered, so that a write goes to the descriptor at once; DontCloseHandle, so that
    // standard output is still open when the QFile goes out of scope.
    if (!output.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
        throw ZavikError(QStringLiteral("Stream write error"));
    WriteBmp(bitmap, output);
    return Tool::Finish(Name);
}

} // namespace

int main(int argc, char** argv)
{
    return Tool::Run(argc, argv, Name, Help, 1, [](const QList<QByteArray>& args) {
        const Tool::TArguments split = Tool::Split(args);
        QList<QByteArray> names;
        // The two lists of the split run side by side, one flag for each argument. Neither command
        // has options of its own, so the first one found ends in the usage text.
        for (qsizetype i = 0; i < split.all.size(); ++i) {
            if (split.isOption[i])
                return Usage();
            names.append(split.all[i]);
        }
        // The number of names must match exactly: "info" with two files, or "convert" without OUT,
        // falls through to the usage text below.
        if (names.size() == 2 && names[0] == "info")
            return Info(Tool::Path(names[1]));
        if (names.size() == 3 && names[0] == "convert")
            return Convert(Tool::Path(names[1]), names[2]);
        return Usage();
    });
}
