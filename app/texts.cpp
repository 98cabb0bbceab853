/*
 * Holds the program's fixed texts as tables of rows and prints them at a common left column. The
 * information texts stay around the cheque area, while the contact screen takes that area over: it
 * sets the viewport, clears it, prints its four tables and announces their text. Waiting for the
 * key lies between showContactScreen and answerContactScreen, which clears the area again.
 */
#include "app/texts.h"

#include "cheque/screen_layout.h"

namespace {

using colour::kBlack;
using colour::kWhite;
constexpr int kTextColumn = 7;
constexpr char kEsc = 27;

// Each text carries its own row, so a table can leave lines free, as the information texts do
// between 11 and 27; the contact rows, 14 to 24, fall in that gap.
struct TextRow {
    int row;
    const char* text;
};

constexpr TextRow kInformationTexts[] = {
    {3, "PLIX Vireths - Fingerprinting cheques - (c) 2026 T.V. Quade, H. Wrade"},
    {5, "The details from the cheque are used to form the Vireth pattern."},
    {6, "This is then used to validate the cheque when it is presented"},
    {7, "at the bank. Each customer has a validation code (PIN) which is"},
    {8, "used as part of the Vireth Parameters. The patterns are unique"},
    {9, "for every cheque. Any attempt to intercept the cheque and alter the"},
    {10, "details would fail as the Vireth has to be reproduced with the"},
    {11, "correct validation codes for that customer and cheque details."},
    {27, "The PLIX Process has been slowed down for demonstration purposes."},
    {28, "<Esc> - Exit. <Return> - Another cheque. <Space> - Contact Details."},
};

// Every address, number and account below is made up and reaches nobody.
constexpr TextRow kContactHeading[] = {
    {14, "For further information on the Vireth Fractals and PLIX Services"},
};
// The contact texts are split into four tables because the colour changes between them: white,
// black, white, black.
constexpr TextRow kContactAddress[] = {
    {16, "Contact T. Vorin Quade BSc or Hollis Wrade at:-"},
    {17, "PLIX Services, 7 Nowhere Yard, Imaginary Lane, Fictonbury,"},
    {18, "England  QQ0 0QQ     Telephone 01632 960412"},
};
constexpr TextRow kContactNotice[] = {
    {20, "The Vireth designs produced by this program are the property of PLIX"},
    {21, "Services and may not be reproduced, in whole or in part, without"},
    {22, "the written permission of the holders. All rights reserved."},
};
constexpr TextRow kContactLine[] = {
    {24, "Hollis Wrade, ExampleNet account 100-0412, plix@example.com"},
};

// Prints the rows, and adds their text to `shown`, a line each.
template <std::size_t N>
void printRows(Screen& screen, const TextRow (&rows)[N], std::string* shown = nullptr) {
    // The array's length is part of its type, so the tables need no end marker.
    for (const TextRow& r : rows) {
        screen.locate(r.row, kTextColumn);
        screen.printLine(r.text);
        if (shown) shown->append(r.text).push_back('\n');
    }
}

} // namespace

void printInformationTexts(Screen& screen) {
    screen.setTextColour(kBlack);
    printRows(screen, kInformationTexts);
}

void showContactScreen(Screen& screen) {
    // Set before the clear, which is meant to wipe the cheque area and leave the information texts
    // standing.
    screen.setViewport(kChequeArea.left, kChequeArea.top, kChequeArea.right, kChequeArea.bottom);
    screen.clear();
    std::string shown;
    screen.setTextColour(kWhite);
    printRows(screen, kContactHeading, &shown);
    screen.setTextColour(kBlack);
    printRows(screen, kContactAddress, &shown);
    screen.setTextColour(kWhite);
    printRows(screen, kContactNotice, &shown);
    screen.setTextColour(kBlack);
    printRows(screen, kContactLine, &shown);
    // Comes last, when `shown` holds all eight rows in printing order, each ended by a newline.
    screen.announceContactScreen(shown);
}

void answerContactScreen(Screen& screen, const std::string& key) {
    screen.clear();
    // An empty key is no special case: key[0] of an empty std::string is the null character, which
    // is not Esc, so the program goes on.
    if (key[0] == kEsc) screen.endProgram();
}
