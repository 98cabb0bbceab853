#pragma once
#include "display/screen.h"

#include <string>

// The title, the explanation of the method and the key help, in panels 1, 2 and 4.
void printInformationTexts(Screen& screen);

// Whom to contact, shown in the cheque area; then the program waits for a key.
void showContactScreen(Screen& screen);
// The key that ended the contact screen's wait: the cheque area cleared, and for Esc the
// program's end. Every other key leads on to the next cheque.
void answerContactScreen(Screen& screen, const std::string& key);
