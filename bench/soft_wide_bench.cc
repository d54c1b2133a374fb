// The software extended format against the x87 hardware, operation by
// operation, on 4,096 operands of the kind the statistics see (binary32
// values widened, their products and quotients). Where long double is not
// the x87 format only the software side runs.
#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "stats/soft_extended.h"

namespace korvanex {
namespace {

// Both tests are needed: IEEE binary128 has the same max_exponent of 16384 but 113 digits, and a
// long double that is only binary64 has 53 digits.
constexpr bool kNativeExtended = std::numeric_limits<long double>::digits == 64 &&
                                 std::numeric_limits<long double>::max_exponent == 16384;
constexpr size_t kOperands = 4096;

// The three vectors run in parallel: one index gives the same value in each, since widening a
// binary32 value is exact. The soft and native loops therefore work on equal operands.
struct Operands {
  std::vector<float> singles;
  std::vector<SoftExtended> soft;
  std::vector<long double> native;

  Operands() {
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> mantissa(1.0f, 2.0f);
    std::uniform_int_distribution<int> scale(-30, 30);
    // Scaling gives values from 2^-30 up to about 2^31, all positive, so no divisor is zero and
    // every square root is real. A product lies between 2^-60 and about 2^62, well inside
    // binary32's range when it is stored back.
    for (size_t i = 0; i < kOperands; ++i) {
      const float x = std::ldexp(mantissa(rng), scale(rng));
      singles.push_back(x);
      soft.push_back(softFromFloat(x));
      native.push_back(x);
    }
  }
};

const Operands& operands() {
  // Built on the first call and then shared; the benchmarks fetch it before their timed loops, so
  // the setup is not measured.
  static const Operands o;
  return o;
}

template <typename Op>
void softBinary(benchmark::State& state, Op op) {
  const auto& v = operands().soft;
  size_t i = 0;
  for (auto _ : state) {
    // Fresh flags for each operation, so that nothing raised by one pair carries over to the next.
    SoftFlags flags;
    benchmark::DoNotOptimize(op(v[i], v[(i + 1) % kOperands], flags));
    // Neighbours form the pairs, and the index wraps: element 4095 is paired with element 0.
    i = (i + 1) % kOperands;
  }
}

template <typename Op>
void nativeBinary(benchmark::State& state, Op op) {
  if (!kNativeExtended) return state.SkipWithError("no x87 long double");
  const auto& v = operands().native;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(op(v[i], v[(i + 1) % kOperands]));
    i = (i + 1) % kOperands;
  }
}

void addSoft(benchmark::State& s) { softBinary(s, softAdd); }
void addNative(benchmark::State& s) {
  nativeBinary(s, [](long double a, long double b) { return a + b; });
}
void mulSoft(benchmark::State& s) { softBinary(s, softMul); }
void mulNative(benchmark::State& s) {
  nativeBinary(s, [](long double a, long double b) { return a * b; });
}
void divSoft(benchmark::State& s) { softBinary(s, softDiv); }
void divNative(benchmark::State& s) {
  nativeBinary(s, [](long double a, long double b) { return a / b; });
}
void sqrtSoft(benchmark::State& s) {
  // The second operand is loaded but ignored, so that a unary operation fits the same loop.
  softBinary(s,
             [](SoftExtended a, SoftExtended, SoftFlags& f) { return softSqrt(a, f); });
}
void sqrtNative(benchmark::State& s) {
  nativeBinary(s, [](long double a, long double) { return std::sqrt(a); });
}
void powerSoft(benchmark::State& s) {
  // Takes the b-th root as a^(1/b), so the time includes a division as well as the power, as in
  // powerNative. A small b makes a huge exponent: 2^-20 gives 2^20, which can take the result out
  // of the extended range.
  softBinary(s, [](SoftExtended a, SoftExtended b, SoftFlags& f) {
    return softPower(a, softDiv(softFromInt32(1), b, f), f);
  });
}
void powerNative(benchmark::State& s) {
  nativeBinary(s, [](long double a, long double b) { return std::pow(a, 1.0L / b); });
}
void compareSoft(benchmark::State& s) {
  softBinary(s, [](SoftExtended a, SoftExtended b, SoftFlags&) {
    return softCompare(a, b) < 0;
  });
}
void compareNative(benchmark::State& s) {
  nativeBinary(s, [](long double a, long double b) { return a < b; });
}

// Widen a stored value, operate, round back to binary32: the shape of every
// statement of the statistics.
void widenMulStoreSoft(benchmark::State& state) {
  const auto& v = operands().singles;
  size_t i = 0;
  for (auto _ : state) {
    SoftFlags flags;
    // Two 24-bit significands multiply to at most 48 bits, which fit in the 64 of the extended
    // format, so the only rounding is in the store to binary32.
    benchmark::DoNotOptimize(softToFloat(
        softMul(softFromFloat(v[i]), softFromFloat(v[(i + 1) % kOperands]), flags),
        flags));
    i = (i + 1) % kOperands;
  }
}
void widenMulStoreNative(benchmark::State& state) {
  if (!kNativeExtended) return state.SkipWithError("no x87 long double");
  const auto& v = operands().singles;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        static_cast<float>(static_cast<long double>(v[i]) *
                           static_cast<long double>(v[(i + 1) % kOperands])));
    i = (i + 1) % kOperands;
  }
}

BENCHMARK(addSoft);
BENCHMARK(addNative);
BENCHMARK(mulSoft);
BENCHMARK(mulNative);
BENCHMARK(divSoft);
BENCHMARK(divNative);
BENCHMARK(sqrtSoft);
BENCHMARK(sqrtNative);
BENCHMARK(powerSoft);
BENCHMARK(powerNative);
BENCHMARK(compareSoft);
BENCHMARK(compareNative);
BENCHMARK(widenMulStoreSoft);
BENCHMARK(widenMulStoreNative);

}  // namespace
}  // namespace korvanex
