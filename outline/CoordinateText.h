#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

// The texts that registration writes. Every number is plain decimal: a
// leading "-" when negative, no plus sign, no leading zeros, no spaces.

// offset + overlayPosition div zoomFactor, the division truncating toward zero.
int64_t CurrentCoordinate(int32_t overlayPosition, uint8_t zoomFactor, int32_t offset);

// The toolkit's text-to-integer conversion: optional sign, decimal digits,
// nothing else. Empty when the text is no integer that fits 32 bits.
std::optional<int32_t> ParseInteger(const QString& text);

// The assignment lines fill an array of TPoint; its name is the outline's,
// "Punten" for the first.
QString CommaLine(const QString& xText, const QString& yText);
QString PlainXLine(int32_t index, const QString& xText, QStringView array = u"Punten");
QString PlainYLine(int32_t index, const QString& yText, QStringView array = u"Punten");
// The same for a coordinate given as a number, written in plain decimal.
QString PlainXLine(int32_t index, int64_t x, QStringView array = u"Punten");
QString PlainYLine(int32_t index, int64_t y, QStringView array = u"Punten");
// "Left+" x when x is not greater than width div 2, else "Width-" (width - x).
QString EdgeXLine(int32_t index, int32_t x, int32_t width, QStringView array = u"Punten");
// "Top+" y when y is not greater than height div 2, else "Height-" (height - y).
QString EdgeYLine(int32_t index, int32_t y, int32_t height, QStringView array = u"Punten");

// Whether a name can stand as a Pascal identifier: a letter or "_", then
// letters, digits and "_", no reserved word (in any letter case, as Pascal
// reads them).
bool IsPascalIdentifier(const QString& name);
