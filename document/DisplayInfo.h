#pragma once

#include <optional>

// Whether the display shows 256 colours or fewer, in which case colour JPEG
// pictures are quantised to a palette as well. Asked of the primary screen;
// tests can force the answer.
bool DisplayShowsPalette();
void SetDisplayShowsPaletteOverride(std::optional<bool> answer);
