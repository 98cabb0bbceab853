#pragma once
#include "numbers/numeric.h"

#include <string>

// One made-up cheque: the customer's validation code and three picks from fixed tables.
struct ChequeDetails {
    single validationCode = 0; // 1-99
    single payeeChoice = 0;    // row of the payee table, 1-12
    std::string payeeName;     // that row's name and " Limited"
    single poundsChoice = 0;   // row of the pounds table, 1-12
    double amount = 0;         // the pounds row's value plus the pence row's value
    std::string amountWords;   // the pounds row's words
    single penceChoice = 0;    // row of the pence table, 1-12
    std::string penceWords;    // the pence row's words
};
