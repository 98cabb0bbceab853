#pragma once
#include <string>

// The amount as the field "######.##": six whole-number positions right-aligned with
// leading blanks, a point and two decimals. The value's decimal digits (up to 17
// significant) are rounded half up to two decimals. A value that needs more than six
// positions is printed in full after a "%".
std::string formatAmount(double amount);
