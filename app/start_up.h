#pragma once
#include "display/screen.h"
#include "pattern/pattern_params.h"

#include <cstdint>

// Seeds the random numbers, refuses a monochrome display, sets the mode and palette,
// fixes the pattern's window and step, and draws the frame with its four panels.
void startUp(Screen& screen, PatternParams& params);

// A raised panel's one-pixel outline: white top and left edges, black bottom and right.
void drawPanel(Screen& screen, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
