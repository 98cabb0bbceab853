#pragma once
// A cheque's reference, the short text that names one cheque of one run so that anyone
// can draw it again: "2026-12-24T12:34:56.78/3" is the date printed on the cheque, the
// time of day that seeded the run's random numbers, to the hundredth, and the cheque's
// place in the run (the first is 1).
#include <string>
#include <string_view>
#include <variant>

struct ChequeReference {
    int year = 0, month = 0, day = 0;
    int hundredthsSinceMidnight = 0; // 0 to 8,639,999
    int place = 1;                   // 1 to kLastReplayablePlace
    bool operator==(const ChequeReference&) const = default;
};

// Re-creating a cheque sweeps every pattern before it, a few milliseconds each: this
// keeps the deepest one within a few seconds, in a browser too.
inline constexpr int kLastReplayablePlace = 1000;
inline constexpr int kFirstYear = 1900, kLastYear = 9999;

// The reference in its one spelling, with two decimals of seconds.
std::string formatChequeReference(const ChequeReference& reference);

// Either the reference, or one line saying what is wrong with the text.
using ParsedChequeReference = std::variant<ChequeReference, std::string>;
ParsedChequeReference parseChequeReference(std::string_view text);

// The parts on their own, for tools that take a date or a time of day by itself. Each
// returns "" when the text is good, else what is wrong.
std::string parseDate(std::string_view text, ChequeReference& into);
std::string parseTimeOfDay(std::string_view text, ChequeReference& into);
// A whole number from `lowest` to `highest`, in decimal digits only.
std::string parseWholeNumber(std::string_view text, int lowest, int highest, int& into);
