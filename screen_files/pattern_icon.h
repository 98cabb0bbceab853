#pragma once
// The program's icon, made from a real pattern: the middle square of the cheque area with
// only the pattern's own points kept, scaled to size x size, transparent elsewhere.
#include "display/device.h"

#include <cstdint>
#include <vector>

// size x size pixels of red, green, blue and alpha, row by row.
std::vector<std::uint8_t> patternIcon(const Framebuffer& pixels, const Palette& palette, int size);
