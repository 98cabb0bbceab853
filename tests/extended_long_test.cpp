// The long run of the extended comparisons: millions of random operands against the x87
// (where long double is the x87 format) and binary128 for cos and sin. ctest -L numbers-long
#include "numbers/extended.h"

#include "numbers/extended_internal.h"
#include "tests/extended_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

#ifdef EXTENDED_TEST_X87
TEST(ExtendedLongRun, ArithmeticAgainstX87) {
    expectRandomOperandsSameAsX87(0x5EED0001, 5000000);
}

TEST(ExtendedLongRun, ConversionsAndWholeNumbersAgainstX87) {
    ExtendedOperands operands(0x5EED0002);
    for (int i = 0; i < 5000000; ++i) {
        extended a = operands.next();
        long double x = toX87(a);
        ASSERT_TRUE(sameValue(floor(a), fromX87(std::floor(x)))) << "floor " << describe(a);
        ASSERT_TRUE(sameValue(trunc(a), fromX87(std::trunc(x)))) << "trunc " << describe(a);
        ASSERT_TRUE(sameValue(rint(a), fromX87(std::rint(x)))) << "rint " << describe(a);
        ASSERT_TRUE(sameDouble(static_cast<double>(a), static_cast<double>(x))) << "double " << describe(a);
        ASSERT_TRUE(sameFloat(static_cast<float>(a), static_cast<float>(x))) << "float " << describe(a);
        // Widening is exact both ways; any 64-bit pattern is some double, NaN included.
        std::uint64_t raw = operands.raw();
        double d;
        std::memcpy(&d, &raw, sizeof d);
        ASSERT_TRUE(sameValue(extended(d), fromX87(static_cast<long double>(d)))) << std::hexfloat << d;
        long long n = static_cast<long long>(raw) >> (raw % 64);
        ASSERT_TRUE(sameValue(extended(n), fromX87(static_cast<long double>(n)))) << n;
    }
}
#endif

#ifdef EXTENDED_TEST_QUADMATH
TEST(ExtendedLongRun, CosineAndSineAgainstBinary128) {
    ExtendedOperands operands(0x5EED0003);
    int decided = 0;
    for (int i = 0; i < 1000000; ++i) {
        extended x = operands.nextTrigArgument();
        extended expected;
        if (roundBinary128(cosq(toBinary128(x)), expected)) {
            ++decided;
            ASSERT_TRUE(sameValue(cos(x), expected)) << "cos " << describe(x);
            ASSERT_TRUE(sameValue(extended_detail::wideCos(x), expected)) << "wide cos " << describe(x);
        }
        if (roundBinary128(sinq(toBinary128(x)), expected)) {
            ++decided;
            ASSERT_TRUE(sameValue(sin(x), expected)) << "sin " << describe(x);
            ASSERT_TRUE(sameValue(extended_detail::wideSin(x), expected)) << "wide sin " << describe(x);
        }
    }
    EXPECT_GT(decided, 1999000);  // binary128 leaves only a rare case undecided
}

// From 2^-6 up cos and sin start from the table of knots; cosSin must agree with the
// separate calls, the 256-bit series and binary128.
TEST(ExtendedLongRun, CosineAndSineNearKnotsAgainstBinary128) {
    ExtendedOperands operands(0x5EED0004);
    for (int i = 0; i < 1000000; ++i) {
        extended x = operands.nextKnotArgument();
        extended c, s;
        expectCosSinAgreeWithOracles(x, c, s);
        if (::testing::Test::HasFailure()) return;
    }
}
#endif

}  // namespace
