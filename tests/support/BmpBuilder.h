#pragma once

// Builds BMP files field by field for the tests, independently of the
// program's own writer, so that reader and writer are each held to bytes
// written out by hand.

#include <QByteArray>
#include <QList>
#include <QRgb>
#include <cstdint>

struct BmpFields {
    uint32_t headerSize = 40; // 12, 16, 40, 52, 56, 108, 124
    int32_t width = 4;
    int32_t height = 3; // negative: top-down
    uint16_t bitCount = 24;
    uint32_t compression = 0;
    QList<QRgb> palette;
    int paletteEntries = -1;       // entries written; -1: palette.size()
    uint32_t colorsUsed = 0;       // written into the header as given
    QList<uint32_t> masks;         // written after a 40-byte header, or into a larger one
    int64_t pixelOffset = -1;      // -1: right after the palette
    QByteArray gap;                // bytes between palette and pixels
    QByteArray pixels;             // the rows exactly as stored
    QByteArray tail;               // a v4 or v5 header's bytes after its four masks
};

inline void Put16(QByteArray& b, uint16_t v)
{
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}

inline void Put32(QByteArray& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

inline QByteArray BuildBmp(const BmpFields& s)
{
    QByteArray header;
    Put32(header, s.headerSize);
    if (s.headerSize == 12) {
        Put16(header, uint16_t(s.width));
        Put16(header, uint16_t(s.height));
        Put16(header, 1);
        Put16(header, s.bitCount);
    } else {
        Put32(header, uint32_t(s.width));
        Put32(header, uint32_t(s.height));
        Put16(header, 1);
        Put16(header, s.bitCount);
        Put32(header, s.compression);
        Put32(header, uint32_t(s.pixels.size()));
        Put32(header, 0);
        Put32(header, 0);
        Put32(header, s.colorsUsed);
        Put32(header, 0);
        if (s.headerSize > 40) {
            for (int i = 0; i < 4; ++i)
                Put32(header, i < s.masks.size() ? s.masks[i] : 0);
            header += s.tail;
        }
        while (uint32_t(header.size()) < s.headerSize)
            header.append('\0');
        header.truncate(s.headerSize);
    }
    QByteArray afterHeader;
    if (s.headerSize == 40)
        for (uint32_t m : s.masks)
            Put32(afterHeader, m);
    const int entries = s.paletteEntries < 0 ? int(s.palette.size()) : s.paletteEntries;
    for (int i = 0; i < entries; ++i) {
        const QRgb c = s.palette.value(i);
        afterHeader.append(char(qBlue(c)));
        afterHeader.append(char(qGreen(c)));
        afterHeader.append(char(qRed(c)));
        if (s.headerSize != 12)
            afterHeader.append('\0');
    }
    afterHeader += s.gap;
    const int64_t offset = s.pixelOffset >= 0 ? s.pixelOffset : 14 + header.size() + afterHeader.size();
    QByteArray file("BM");
    Put32(file, uint32_t(14 + header.size() + afterHeader.size() + s.pixels.size()));
    Put32(file, 0);
    Put32(file, uint32_t(offset));
    return file + header + afterHeader + s.pixels;
}

// Rows of a BMP from top-down rows of pixel bytes: each row padded to four
// bytes, and reversed unless the picture is top-down.
inline QByteArray Rows(const QList<QByteArray>& topDown, bool bottomUp = true)
{
    QByteArray out;
    for (qsizetype i = 0; i < topDown.size(); ++i) {
        QByteArray row = topDown[bottomUp ? topDown.size() - 1 - i : i];
        while (row.size() % 4)
            row.append('\0');
        out += row;
    }
    return out;
}
