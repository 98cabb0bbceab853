/*
 * Checks the text form of a cheque's reference: a date, a time of day to the hundredth of a second
 * and a place in the run. Good texts must parse to the expected fields, and those fields must
 * print in one fixed spelling; bad texts must give one exact line saying what is wrong. The
 * parsers for the date, the time and whole numbers are also called on their own, where an empty
 * string means success and the value comes back through a reference argument.
 */
#include "app/cheque_reference.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ChequeReference, GoodFormsParseAndPrintInTheirOneSpelling) {
    struct Case {
        const char* text;
        ChequeReference reference;
        const char* printed;
    };
    // The fourth field is the time in hundredths since midnight: 12:34:56.78 is 45296 seconds and
    // 78 hundredths, 4529678. A single decimal means tenths, so .7 is 70 while .07 is 7. Missing
    // decimals print as .00 and a place of 007 prints as 7. 2000 is a leap year because it divides
    // by 400.
    const Case cases[] = {
        {"2026-12-24T12:34:56.78/3", {2026, 12, 24, 4529678, 3}, "2026-12-24T12:34:56.78/3"},
        {"2026-12-24T12:34:56.7/1", {2026, 12, 24, 4529670, 1}, "2026-12-24T12:34:56.70/1"},
        {"2026-12-24T12:34:56.07/1", {2026, 12, 24, 4529607, 1}, "2026-12-24T12:34:56.07/1"},
        {"2026-12-24T12:34:56/1", {2026, 12, 24, 4529600, 1}, "2026-12-24T12:34:56.00/1"},
        {"2024-02-29T00:00:00.00/1", {2024, 2, 29, 0, 1}, "2024-02-29T00:00:00.00/1"},
        {"2000-02-29T23:59:59.99/1000", {2000, 2, 29, 8639999, 1000}, "2000-02-29T23:59:59.99/1000"},
        {"1900-01-01T00:00:00/12", {1900, 1, 1, 0, 12}, "1900-01-01T00:00:00.00/12"},
        {"9999-12-31T10:29:13.37/007", {9999, 12, 31, 3775337, 7}, "9999-12-31T10:29:13.37/7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ParsedChequeReference parsed = parseChequeReference(c.text);
        // The message is evaluated only if the check fails, when the result does hold a string.
        // Otherwise std::get would throw here.
        ASSERT_TRUE(std::holds_alternative<ChequeReference>(parsed)) << std::get<std::string>(parsed);
        EXPECT_EQ(std::get<ChequeReference>(parsed), c.reference);
        // Prints the expected reference, not the parsed one, so a parsing error cannot hide a
        // printing error.
        EXPECT_EQ(formatChequeReference(c.reference), c.printed);
    }
}

TEST(ChequeReference, BadFormsGetOneLineNamingWhatIsWrong) {
    struct Case {
        const char* text;
        const char* reason;
    };
    // The shape of a part is judged before its range: 10000-01-01 is told the form of a date,
    // while 1899-12-31 is told the range of years. The same goes for an hour of 99999999 against
    // one of 24. 4294967297 is 2^32 + 1, which would pass as place 1 if it were cut to 32 bits. A
    // slash with nothing after it gets the range of places, whereas no slash at all gets the
    // message that the place is missing.
    const Case cases[] = {
        {"", "a cheque's reference looks like 2026-12-24T12:34:56.78/3"},
        {"2026-02-30T12:00:00/1", "February 2026 has days 01 to 28"},
        {"2100-02-29T12:00:00/1", "February 2100 has days 01 to 28"},
        {"2026-04-31T12:00:00/1", "April 2026 has days 01 to 30"},
        {"2026-12-00T12:00:00/1", "December 2026 has days 01 to 31"},
        {"2026-13-01T12:00:00/1", "the month must be 01 to 12"},
        {"2026-00-01T12:00:00/1", "the month must be 01 to 12"},
        {"1899-12-31T12:00:00/1", "the year must be 1900 to 9999"},
        {"10000-01-01T12:00:00/1", "the date must be YYYY-MM-DD"},
        {"2026-1-01T12:00:00/1", "the date must be YYYY-MM-DD"},
        {"2026-12-24T24:00:00.00/1", "the hour must be 00 to 23"},
        {"2026-12-24T12:60:00/1", "the minute must be 00 to 59"},
        {"2026-12-24T12:00:60/1", "the second must be 00 to 59"},
        {"2026-12-24T-1:00:00/1", "the time of day must be HH:MM:SS.CC"},
        {"2026-12-24T99999999:00:00/1", "the time of day must be HH:MM:SS.CC"},
        {"2026-12-24T12:34:56.789/1", "the seconds take one or two decimals, to the hundredth"},
        {"2026-12-24T12:34:56./1", "the seconds take one or two decimals, to the hundredth"},
        {"2026-12-24T12:34:56.78/0", "the place in the run must be 1 to 1000"},
        {"2026-12-24T12:34:56.78/1001", "the place in the run must be 1 to 1000"},
        {"2026-12-24T12:34:56.78/4294967297", "the place in the run must be 1 to 1000"},
        {"2026-12-24T12:34:56.78/-3", "the place in the run must be 1 to 1000"},
        {"2026-12-24T12:34:56.78/", "the place in the run must be 1 to 1000"},
        {"2026-12-24T12:34:56.78", "the place in the run (/1 to /1000) is missing"},
        {"2026-12-24", "a cheque's reference looks like 2026-12-24T12:34:56.78/3"},
        {"2026-12-24 12:34:56.78/3", "unexpected ' 12:34:56.78/3' at the end"},
        {"2026-12-24T12:34:56.78/3junk", "unexpected 'junk' at the end"},
        {"2026-12-24T12:34:56.78/3 ", "unexpected ' ' at the end"},
        {"2026-12-24T12:34:56.78x/3", "unexpected 'x/3' at the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ParsedChequeReference parsed = parseChequeReference(c.text);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
        EXPECT_EQ(std::get<std::string>(parsed), c.reason);
    }
}

TEST(ChequeReference, PartsOnTheirOwnAreAsStrictAsTheWhole) {
    // Both part parsers write into this one reference, each setting its own fields.
    ChequeReference r;
    EXPECT_EQ(parseDate("2026-12-24", r), "");
    // Packs the three fields into one number, 2026 x 10000 + 12 x 100 + 24, so one comparison
    // checks them all.
    EXPECT_EQ(r.year * 10000 + r.month * 100 + r.day, 20261224);
    EXPECT_EQ(parseDate("2026-12-24junk", r), "unexpected 'junk' at the end");
    EXPECT_EQ(parseTimeOfDay("12:34:56.7", r), "");
    EXPECT_EQ(r.hundredthsSinceMidnight, 4529670);
    EXPECT_EQ(parseTimeOfDay("25:00:00", r), "the hour must be 00 to 23");
    int n = 0;
    EXPECT_EQ(parseWholeNumber("16", 1, 1024, n), "");
    EXPECT_EQ(n, 16);
    // 0 and 1025 lie just outside the limits. Signs, decimals, trailing letters and empty text are
    // refused, and so is 2^32 + 1, which would wrap round to 1 in 32 bits.
    for (const char* bad : {"16x", "1.5", "-1", "+3", "4294967297", "0", "1025", ""})
        EXPECT_NE(parseWholeNumber(bad, 1, 1024, n), "") << bad;
}

} // namespace
