#pragma once
// The cheque itself: its printed form (rules, the figures box, bank, signatories, bank
// line) and the current cheque's payee, amount and date, inside the cheque area.
#include "cheque/cheque_details.h"
#include "display/screen.h"

#include <string>
#include <string_view>

// Draws the face; expects the cheque's logical window over the whole-screen viewport.
void drawChequeFace(Screen& screen, const ChequeDetails& details);

// "dd - mm - yyyy" from the "mm-dd-yyyy" of Screen::today().
std::string chequeDateText(std::string_view todayText);
