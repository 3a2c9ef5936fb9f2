#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// The texts that registration writes. Every number is plain decimal: a
// leading "-" when negative, no plus sign, no leading zeros, no spaces.

// offset + overlayPosition div zoomFactor, the division truncating toward zero.
int64_t CurrentCoordinate(int32_t overlayPosition, uint8_t zoomFactor, int32_t offset);

// The toolkit's text-to-integer conversion: optional sign, decimal digits,
// nothing else. Empty when the text is no integer that fits 32 bits.
std::optional<int32_t> ParseInteger(const QString& text);

QString CommaLine(const QString& xText, const QString& yText);
QString PlainXLine(int32_t index, const QString& xText);
QString PlainYLine(int32_t index, const QString& yText);
// The same for a coordinate given as a number, written in plain decimal.
QString PlainXLine(int32_t index, int64_t x);
QString PlainYLine(int32_t index, int64_t y);
// "Left+" x when x is not greater than width div 2, else "Width-" (width - x).
QString EdgeXLine(int32_t index, int32_t x, int32_t width);
// "Top+" y when y is not greater than height div 2, else "Height-" (height - y).
QString EdgeYLine(int32_t index, int32_t y, int32_t height);
