/*
 * Turns cheque references into text and back. Parsing is built from small take functions that each
 * consume a piece from the front of a string_view, so a step sees just what the step before it
 * left. Errors travel as plain strings, with "" for success, up to the public functions, which
 * also refuse text left over at the end. Formatting writes one fixed spelling, so a time given
 * with one decimal or none comes back with two.
 */
#include "app/cheque_reference.h"

#include "app/shown_text.h"

#include <cstdio>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads exactly `count` digits from the front of `text`; false if they are not there.
bool takeDigits(std::string_view& text, int count, int& value) {
    // On failure `text` is left whole, but `value` may hold part of a number, so callers may use
    // it only after true.
    if (text.size() < std::size_t(count)) return false;
    value = 0;
    for (int i = 0; i < count; ++i) {
        if (!isDigit(text[i])) return false;
        value = value * 10 + (text[i] - '0');
    }
    text.remove_prefix(count);
    return true;
}

bool takeChar(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
}

int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A century year is a leap year only when 400 divides it: February has 29 days in 2000 but 28
    // in 2100. The month indexes the table, so the caller must have checked that it is 1 to 12.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

const char* const kMonthNames[] = {"January", "February", "March",     "April",
                                   "May",     "June",     "July",      "August",
                                   "September", "October", "November", "December"};

std::string quoted(std::string_view text) {
    std::string q(1, '\'');
    q.append(shownText(text)).push_back('\'');
    return q;
}

// The date from the front of `text`, leaving the rest.
std::string takeDate(std::string_view& text, ChequeReference& into) {
    int year, month, day;
    // The chain stops at the first piece that fails, so all three numbers are set once this test
    // is passed.
    if (!takeDigits(text, 4, year) || !takeChar(text, '-') || !takeDigits(text, 2, month) ||
        !takeChar(text, '-') || !takeDigits(text, 2, day))
        return "the date must be YYYY-MM-DD";
    if (year < kFirstYear || year > kLastYear)
        return "the year must be " + std::to_string(kFirstYear) + " to " + std::to_string(kLastYear);
    if (month < 1 || month > 12) return "the month must be 01 to 12";
    int days = daysInMonth(year, month);
    if (day < 1 || day > days)
        return std::string(kMonthNames[month - 1]) + " " + std::to_string(year) + " has days 01 to " +
               std::to_string(days);
    // Written only after every check, so a refused date leaves `into` as it was.
    into.year = year;
    into.month = month;
    into.day = day;
    return "";
}

// HH:MM:SS with optional hundredths (.C is tenths, .CC hundredths), from the front.
std::string takeTimeOfDay(std::string_view& text, ChequeReference& into) {
    int hours, minutes, seconds, hundredths = 0;
    if (!takeDigits(text, 2, hours) || !takeChar(text, ':') || !takeDigits(text, 2, minutes) ||
        !takeChar(text, ':') || !takeDigits(text, 2, seconds))
        return "the time of day must be HH:MM:SS.CC";
    if (takeChar(text, '.')) {
        int digits = 0;
        while (digits < int(text.size()) && isDigit(text[digits])) ++digits;
        // A third decimal is refused, not rounded.
        if (digits == 0 || digits > 2)
            return "the seconds take one or two decimals, to the hundredth";
        // The digits were counted just above, so this cannot fail and its result is not looked at.
        takeDigits(text, digits, hundredths);
        if (digits == 1) hundredths *= 10; // .7 is seventy hundredths
    }
    if (hours > 23) return "the hour must be 00 to 23";
    if (minutes > 59) return "the minute must be 00 to 59";
    if (seconds > 59) return "the second must be 00 to 59";
    // 12:34:56.78 becomes (754 * 60 + 56) * 100 + 78 = 4529678.
    into.hundredthsSinceMidnight = ((hours * 60 + minutes) * 60 + seconds) * 100 + hundredths;
    return "";
}

std::string placeRange() { return "1 to " + std::to_string(kLastReplayablePlace); }

std::string leftOver(std::string_view rest) { return "unexpected " + quoted(rest) + " at the end"; }

} // namespace

std::string formatChequeReference(const ChequeReference& r) {
    int h = r.hundredthsSinceMidnight;
    char text[48];
    // Takes the hundredths apart again: 4529678 / 360000 is 12 hours, / 6000 % 60 is 34 minutes, /
    // 100 % 60 is 56 seconds and % 100 is 78. A valid reference needs at most 27 characters, with
    // a place of 1000.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%02d/%d", r.year, r.month,
                  r.day, h / 360000, h / 6000 % 60, h / 100 % 60, h % 100, r.place);
    return text;
}

std::string parseDate(std::string_view text, ChequeReference& into) {
    // A good date is stored before the leftover text is looked at, so callers must go by the
    // returned string, not by whether `into` changed.
    std::string wrong = takeDate(text, into);
    if (wrong.empty() && !text.empty()) return leftOver(text);
    return wrong;
}

std::string parseTimeOfDay(std::string_view text, ChequeReference& into) {
    std::string wrong = takeTimeOfDay(text, into);
    if (wrong.empty() && !text.empty()) return leftOver(text);
    return wrong;
}

std::string parseWholeNumber(std::string_view text, int lowest, int highest, int& into) {
    std::string range = std::to_string(lowest) + " to " + std::to_string(highest);
    if (text.empty()) return "a number from " + range + " is missing";
    long long value = 0;
    for (char c : text) {
        if (!isDigit(c)) return quoted(text) + " is not a whole number from " + range;
        value = value * 10 + (c - '0');
        // Tested after each digit, so `value` is never above `highest` when it is next multiplied
        // and a long row of digits cannot overflow. Leading zeros pass: 007 is 7.
        if (value > highest) return quoted(text) + " is not from " + range;
    }
    if (value < lowest) return quoted(text) + " is not from " + range;
    into = int(value);
    return "";
}

ParsedChequeReference parseChequeReference(std::string_view text) {
    const std::string shape = "a cheque's reference looks like 2026-12-24T12:34:56.78/3";
    ChequeReference reference;
    std::string_view rest = text;
    if (std::string wrong = takeDate(rest, reference); !wrong.empty())
        return text.empty() ? shape : wrong;
    if (!takeChar(rest, 'T')) return rest.empty() ? shape : leftOver(rest);
    if (std::string wrong = takeTimeOfDay(rest, reference); !wrong.empty()) return wrong;
    if (!takeChar(rest, '/'))
        return rest.empty() ? "the place in the run (/1 to /" + std::to_string(kLastReplayablePlace) +
                                  ") is missing"
                            : leftOver(rest);
    // Counting the digits first tells /3x, reported as an unexpected 'x', from /0 and /1001, which
    // are answered with the range.
    std::size_t digits = 0;
    while (digits < rest.size() && isDigit(rest[digits])) ++digits;
    if (digits == 0) return "the place in the run must be " + placeRange();
    if (digits < rest.size()) return leftOver(rest.substr(digits));
    if (std::string wrong = parseWholeNumber(rest, 1, kLastReplayablePlace, reference.place);
        !wrong.empty())
        return "the place in the run must be " + placeRange();
    return reference;
}
