#pragma once
// The screen as raw bytes: the 16 palette entries as red, green, blue levels 0-63 (48
// bytes), then the 640 x 480 attributes row by row. Every platform writes the same bytes
// for the same screen, so pictures made on different machines compare with cmp.
#include "display/device.h"

#include <cstdint>
#include <vector>

std::vector<std::uint8_t> screenRawBytes(const Framebuffer& pixels, const Palette& palette);
