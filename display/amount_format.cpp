#include "display/amount_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The 17 significant decimal digits of |value| written out in full, with the
// decimal point at `pointAt` (digits left of the point).
struct Decimal {
    std::string digits;
    int pointAt;
};

Decimal decimalDigits(double magnitude) {
    char text[40];
    std::snprintf(text, sizeof text, "%.16e", magnitude); // d.dddddddddddddddde±x
    std::string mantissa(text, 18);
    int exponent = std::atoi(text + 19);
    Decimal d{mantissa.substr(0, 1) + mantissa.substr(2), exponent + 1};
    return d;
}

} // namespace

std::string formatAmount(double amount) {
    if (!std::isfinite(amount)) return std::isnan(amount) ? "%nan" : amount < 0 ? "%-inf" : "%inf";
    bool negative = std::signbit(amount) && amount != 0;
    Decimal d = decimalDigits(std::fabs(amount));

    // Lay the digits out as whole part and exactly three decimals; the third decides.
    std::string whole, fraction;
    for (int i = 0; i < d.pointAt; ++i) whole += i < int(d.digits.size()) ? d.digits[i] : '0';
    for (int i = d.pointAt; i < d.pointAt + 3; ++i) {
        fraction += (i >= 0 && i < int(d.digits.size())) ? d.digits[i] : '0';
    }
    std::string number = (whole.empty() ? "0" : whole) + fraction.substr(0, 2);
    if (fraction[2] >= '5') { // half up: add one hundredth, carrying
        int i = int(number.size()) - 1;
        while (i >= 0 && number[i] == '9') number[i--] = '0';
        if (i < 0)
            number.insert(number.begin(), '1');
        else
            ++number[i];
    }
    std::string wholeDigits = number.substr(0, number.size() - 2);
    wholeDigits.erase(0, std::min(wholeDigits.find_first_not_of('0'), wholeDigits.size() - 1));
    std::string field =
        (negative ? "-" : "") + wholeDigits + "." + number.substr(number.size() - 2);

    constexpr std::size_t kFieldWidth = 9;
    if (field.size() > kFieldWidth) return "%" + field;
    return std::string(kFieldWidth - field.size(), ' ') + field;
}
