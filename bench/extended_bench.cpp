// The software extended against the x87 long double (where long double is that format),
// one operation at a time over operands like the pattern's: fractions of a double.
#include "numbers/extended.h"

#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace {

// A power of two, so the wrap-around of the index, which is timed along with each operation, costs
// no division.
constexpr std::size_t operandCount = 1024;

// The fixed seed gives every benchmark in a run the same operands, so the software and x87 figures
// are for the same work.
std::vector<double> fractions() {
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> fraction(-1.0, 1.0);
    std::vector<double> values(operandCount);
    for (double& v : values) v = fraction(random);
    return values;
}

// Number is named by the caller and Op deduced from the lambda. The operands are converted before
// the timed loop, so the conversion from double is not part of the result.
template <class Number, class Op>
void runUnary(benchmark::State& state, Op op) {
    std::vector<Number> operands;
    for (double v : fractions()) operands.push_back(Number(v));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(op(operands[i]));
        i = (i + 1) % operandCount;
    }
}

template <class Number, class Op>
void runBinary(benchmark::State& state, Op op) {
    std::vector<Number> operands;
    // Multiplied as Number, not as double: 10000 is 16 * 625, so a product can need up to 63
    // significant bits where a double has 53. The operands thus reach into the bits that the wider
    // format adds.
    for (double v : fractions()) operands.push_back(Number(v) * Number(10000.0));
    std::size_t i = 0;
    for (auto _ : state) {
        // Neighbours are paired, and the last operand, 1023, goes with the first.
        benchmark::DoNotOptimize(op(operands[i], operands[(i + 1) % operandCount]));
        i = (i + 1) % operandCount;
    }
}

extended truncOf(extended v) { return trunc(v); }
#if LDBL_MANT_DIG == 64
// Both overloads must stand before runPatternPoint: long double belongs to no namespace, so a call
// in the template finds just what is declared ahead of it.
long double truncOf(long double v) { return std::trunc(v); }
#endif

// The pattern's step: add, subtract the whole part, then (sqrt|x| cos x) sin x, the pull
// worked out by pullOf.
template <class Number, class Pull>
void runPatternPoint(benchmark::State& state, Pull pullOf) {
    // Kept as doubles because the pattern carries its point from step to step as doubles; widening
    // them is therefore part of the timed work here, unlike in runUnary and runBinary.
    std::vector<double> operands = fractions();
    std::size_t i = 0;
    for (auto _ : state) {
        Number s = Number(operands[i]) + Number(operands[(i + 1) % operandCount]);
        // Truncation is towards zero, so the sign stays: 0.75 + 0.5 = 1.25 gives 0.25, and -1.25
        // gives -0.25. Rounding to double before widening again is a step of the map and has to be
        // paid for.
        Number x = Number(static_cast<double>(s - truncOf(s)));
        Number pull = pullOf(x);
        // Operand i plays y, both in the sum above and here, and its neighbour the previous x.
        // Every pass takes them from the table, not from the point just worked out.
        benchmark::DoNotOptimize(static_cast<double>(Number(operands[i]) - pull));
        i = (i + 1) % operandCount;
    }
}

void extendedAdd(benchmark::State& s) { runBinary<extended>(s, [](extended a, extended b) { return a + b; }); }
void extendedMultiply(benchmark::State& s) { runBinary<extended>(s, [](extended a, extended b) { return a * b; }); }
void extendedDivide(benchmark::State& s) { runBinary<extended>(s, [](extended a, extended b) { return a / b; }); }
// About half the operands are negative, so fabs keeps them within the root's domain; its cost is
// included.
void extendedSqrt(benchmark::State& s) { runUnary<extended>(s, [](extended a) { return sqrt(fabs(a)); }); }
// The operand changes with each pass, so a pair kept for the previous x does not help.
void extendedCos(benchmark::State& s) { runUnary<extended>(s, [](extended a) { return cos(a); }); }
void extendedSin(benchmark::State& s) { runUnary<extended>(s, [](extended a) { return sin(a); }); }
// Both at once, as cos then sin of one x cost (the second takes the pair the first kept).
void extendedCosSin(benchmark::State& s) {
    runUnary<extended>(s, [](extended a) {
        extended c, sine;
        cosSin(a, c, sine);
        // The product makes the result depend on both values, so neither can be dropped as unused.
        return c * sine;
    });
}
// The operands lie between -1 and 1, so the whole part is zero, -1 itself apart; the pattern's
// sums reach nearly 2 in size.
void extendedTrunc(benchmark::State& s) { runUnary<extended>(s, [](extended a) { return trunc(a); }); }
// These operands began as doubles, so no bits are rounded away.
void extendedToDouble(benchmark::State& s) { runUnary<extended>(s, [](extended a) { return static_cast<double>(a); }); }
void extendedPatternPoint(benchmark::State& s) {
    runPatternPoint<extended>(s, [](extended x) {
        extended cosine, sine;
        cosSin(x, cosine, sine); // as the pattern takes them
        // Evaluated from the left, root times cosine and then times sine; another grouping could
        // round differently.
        return sqrt(fabs(x)) * cosine * sine;
    });
}
// No unit is set, so the times are reported in nanoseconds, the library's default.
BENCHMARK(extendedAdd);
BENCHMARK(extendedMultiply);
BENCHMARK(extendedDivide);
BENCHMARK(extendedSqrt);
BENCHMARK(extendedCos);
BENCHMARK(extendedSin);
BENCHMARK(extendedCosSin);
BENCHMARK(extendedTrunc);
BENCHMARK(extendedToDouble);
BENCHMARK(extendedPatternPoint);

#if LDBL_MANT_DIG == 64
// The same operations through the same templates, so each figure has its software counterpart
// above. There is none for extendedCosSin.
void x87Add(benchmark::State& s) { runBinary<long double>(s, [](long double a, long double b) { return a + b; }); }
void x87Multiply(benchmark::State& s) { runBinary<long double>(s, [](long double a, long double b) { return a * b; }); }
void x87Divide(benchmark::State& s) { runBinary<long double>(s, [](long double a, long double b) { return a / b; }); }
void x87Sqrt(benchmark::State& s) { runUnary<long double>(s, [](long double a) { return std::sqrt(std::fabs(a)); }); }
void x87Cos(benchmark::State& s) { runUnary<long double>(s, [](long double a) { return std::cos(a); }); }
void x87Sin(benchmark::State& s) { runUnary<long double>(s, [](long double a) { return std::sin(a); }); }
void x87Trunc(benchmark::State& s) { runUnary<long double>(s, [](long double a) { return std::trunc(a); }); }
void x87ToDouble(benchmark::State& s) { runUnary<long double>(s, [](long double a) { return static_cast<double>(a); }); }
void x87PatternPoint(benchmark::State& s) {
    runPatternPoint<long double>(
        s, [](long double x) { return std::sqrt(std::fabs(x)) * std::cos(x) * std::sin(x); });
}
BENCHMARK(x87Add);
BENCHMARK(x87Multiply);
BENCHMARK(x87Divide);
BENCHMARK(x87Sqrt);
BENCHMARK(x87Cos);
BENCHMARK(x87Sin);
BENCHMARK(x87Trunc);
BENCHMARK(x87ToDouble);
BENCHMARK(x87PatternPoint);
#endif

}  // namespace
