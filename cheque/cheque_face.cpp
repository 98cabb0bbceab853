#include "cheque/cheque_face.h"

#include "cheque/screen_layout.h"

namespace {

constexpr int kPrintedForm = colour::kLightGrey;
constexpr int kVariableData = colour::kBlack;

// The face is laid out in pixels; the window in force turns them into logical points.
struct PixelToLogical {
    Screen& screen;
    single x(int px) const { return screen.toLogicalX(single(px)); }
    single y(int py) const { return screen.toLogicalY(single(py)); }
};

struct PlacedText {
    int row, column;
    const char* text;
};

constexpr PlacedText kPrintedTexts[] = {
    {14, 7, "The Bank PLC"},
    {16, 7, "Payee"},
    {22, 62, "T. Vorin Quade"},
    {23, 62, "Hollis Wrade"},
    {24, 7, "0601090        16 16 14          123141245"},
};

constexpr char kPoundSign[] = "\x9C";

} // namespace

void drawChequeFace(Screen& screen, const ChequeDetails& details) {
    PixelToLogical at{screen};
    const PixelRect& area = kChequeArea;
    screen.fillBox(at.x(area.left), at.y(area.top), at.x(area.right), at.y(area.bottom),
                   colour::kGround);
    screen.drawLine(at.x(50), at.y(260), at.x(600), at.y(260), kPrintedForm);  // payee
    screen.drawLine(at.x(50), at.y(290), at.x(460), at.y(290), kPrintedForm);  // amount in words
    screen.drawLine(at.x(50), at.y(320), at.x(460), at.y(320), kPrintedForm);  // pence in words
    screen.drawBox(at.x(480), at.y(290), at.x(600), at.y(320), kPrintedForm);  // figures
    screen.drawLine(at.x(480), at.y(230), at.x(600), at.y(230), kPrintedForm); // date

    screen.setTextColour(kPrintedForm);
    for (const PlacedText& t : kPrintedTexts) {
        screen.locate(t.row, t.column);
        screen.printLine(t.text);
    }

    screen.setTextColour(kVariableData);
    screen.locate(14, 62);
    screen.printLine(chequeDateText(screen.today()));
    screen.locate(16, 30);
    screen.printLine(details.payeeName);
    screen.locate(18, 7);
    screen.printText(details.amountWords);
    screen.locate(20, 7);
    screen.printText(details.penceWords);
    screen.locate(20, 62);
    screen.printText(kPoundSign);
    screen.printAmount(details.amount);
}

// Day first, then month, then the full year, so a cheque written in any century carries
// its real date.
std::string chequeDateText(std::string_view todayText) {
    std::string day(todayText.substr(3, 2)), month(todayText.substr(0, 2));
    std::string year(todayText.substr(6, 4));
    return day + " - " + month + " - " + year;
}
