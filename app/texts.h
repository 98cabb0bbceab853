#pragma once
#include "display/screen.h"

#include <string>

// The title, the explanation of the method and the key help, in panels 1, 2 and 4.
void printInformationTexts(Screen& screen);

// Whom to contact, shown in the cheque area until a key is typed into `key`. Esc ends the
// program; every other key returns.
void showContactScreen(Screen& screen, std::string& key);
