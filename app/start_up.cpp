/*
 * Prepares the screen and the pattern's parameters before any cheque is drawn. The display test
 * comes first and splits the work: a monochrome display gets a message and the program's end, any
 * other gets the mode, the palette and the ground, and then the frame and panels over it. The
 * colours are attributes whose shades the palette table sets, so it is loaded before the drawing.
 */
#include "app/start_up.h"

#include "cheque/screen_layout.h"

namespace {

struct PaletteEntry {
    int attribute, red, green, blue;
};

// Grey ground, black, seven reds for the pattern, light grey for the cheque's printed form.
constexpr PaletteEntry kProgramPalette[] = {
    {colour::kGround, 30, 30, 30}, {colour::kBlack, 0, 0, 0}, {1, 30, 0, 0}, {2, 35, 0, 0},
    {3, 40, 0, 0}, {4, 45, 0, 0}, {5, 50, 0, 0}, {6, 55, 0, 0}, {7, 60, 0, 0},
    {colour::kLightGrey, 55, 55, 55},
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
        screen.fillBox(0, 0, 639, 479, colour::kGround);
        params.windowX1 = kPatternWindowX1;
        params.windowY2 = kPatternWindowY2;
        params.step = kPatternStep;
    }
    // On this path neither the window nor the step has been set in `params`; the return keeps the
    // frame from being drawn if endProgram comes back.
    if (!displaySuitable) {
        screen.clear();
        screen.printLine("Monitor not suitable for this program");
        screen.endProgram();
        return;
    }
    params.windowX2 = kPatternWindowX2;
    params.windowY1 = kPatternWindowY1;

    screen.fillBox(8, 8, 632, 471, colour::kBlack);
    // Laid inside the black box, this leaves a black border 16 pixels wide on the left, columns 8
    // to 23. The panels start two pixels further in, at 26, with three rows between neighbours: 53
    // to 55 after the first.
    screen.fillBox(24, 24, 615, 455, colour::kGround);
    drawPanel(screen, 26, 26, 613, 52);
    drawPanel(screen, 26, 56, 613, 180);
    drawPanel(screen, 26, 184, 613, 400);
    drawPanel(screen, 26, 404, 613, 453);
}

void drawPanel(Screen& screen, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
    // The corners arrive as physical pixels while drawLine takes logical coordinates, so they are
    // converted first.
    single left = screen.toLogicalX(single(x1)), right = screen.toLogicalX(single(x2));
    single top = screen.toLogicalY(single(y1)), bottom = screen.toLogicalY(single(y2));
    screen.drawLine(left, top, right, top, colour::kWhite);
    screen.drawLine(left, top, left, bottom, colour::kWhite);
    // Black is drawn after white, so it has the last word at the corners the edges share.
    screen.drawLine(left, bottom, right, bottom, colour::kBlack);
    screen.drawLine(right, top, right, bottom, colour::kBlack);
}
