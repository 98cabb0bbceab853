#include "app/start_up.h"

namespace {

struct PaletteEntry {
    int attribute, red, green, blue;
};

// Grey ground, black, seven reds for the pattern, light grey for the cheque's printed form.
constexpr PaletteEntry kProgramPalette[] = {
    {0, 30, 30, 30}, {8, 0, 0, 0},  {1, 30, 0, 0}, {2, 35, 0, 0}, {3, 40, 0, 0},
    {4, 45, 0, 0},   {5, 50, 0, 0}, {6, 55, 0, 0}, {7, 60, 0, 0}, {9, 55, 55, 55},
};

} // namespace

void startUp(Screen& screen, PatternParams& params) {
    bool displaySuitable = false;
    screen.seedRandom(widen(screen.secondsSinceMidnight()));
    if (!screen.isMonochrome()) {
        displaySuitable = true;
        screen.setMode();
        for (const PaletteEntry& e : kProgramPalette) {
            screen.setPalette(e.attribute, e.red, e.green, e.blue);
        }
        screen.fillBox(0, 0, 639, 479, 0);
        params.windowX1 = kPatternWindowX1;
        params.windowY2 = kPatternWindowY2;
        params.step = kPatternStep;
    }
    if (!displaySuitable) {
        screen.clear();
        screen.printLine("Monitor not suitable for this program");
        screen.endProgram();
    }
    params.windowX2 = kPatternWindowX2;
    params.windowY1 = kPatternWindowY1;

    screen.fillBox(8, 8, 632, 471, 8);
    screen.fillBox(24, 24, 615, 455, 0);
    drawPanel(screen, 26, 26, 613, 52);
    drawPanel(screen, 26, 56, 613, 180);
    drawPanel(screen, 26, 184, 613, 400);
    drawPanel(screen, 26, 404, 613, 453);
}

void drawPanel(Screen& screen, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
    single left = screen.toLogicalX(single(x1)), right = screen.toLogicalX(single(x2));
    single top = screen.toLogicalY(single(y1)), bottom = screen.toLogicalY(single(y2));
    screen.drawLine(left, top, right, top, 15);
    screen.drawLine(left, top, left, bottom, 15);
    screen.drawLine(left, bottom, right, bottom, 8);
    screen.drawLine(right, top, right, bottom, 8);
}
