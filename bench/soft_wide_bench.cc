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

constexpr bool kNativeExtended = std::numeric_limits<long double>::digits == 64 &&
                                 std::numeric_limits<long double>::max_exponent == 16384;
constexpr size_t kOperands = 4096;

struct Operands {
  std::vector<float> singles;
  std::vector<SoftExtended> soft;
  std::vector<long double> native;

  Operands() {
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> mantissa(1.0f, 2.0f);
    std::uniform_int_distribution<int> scale(-30, 30);
    for (size_t i = 0; i < kOperands; ++i) {
      const float x = std::ldexp(mantissa(rng), scale(rng));
      singles.push_back(x);
      soft.push_back(softFromFloat(x));
      native.push_back(x);
    }
  }
};

const Operands& operands() {
  static const Operands o;
  return o;
}

template <typename Op>
void softBinary(benchmark::State& state, Op op) {
  const auto& v = operands().soft;
  size_t i = 0;
  for (auto _ : state) {
    SoftFlags flags;
    benchmark::DoNotOptimize(op(v[i], v[(i + 1) % kOperands], flags));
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

void BM_SoftAdd(benchmark::State& s) { softBinary(s, softAdd); }
void BM_NativeAdd(benchmark::State& s) {
  nativeBinary(s, [](long double a, long double b) { return a + b; });
}
void BM_SoftMul(benchmark::State& s) { softBinary(s, softMul); }
void BM_NativeMul(benchmark::State& s) {
  nativeBinary(s, [](long double a, long double b) { return a * b; });
}
void BM_SoftDiv(benchmark::State& s) { softBinary(s, softDiv); }
void BM_NativeDiv(benchmark::State& s) {
  nativeBinary(s, [](long double a, long double b) { return a / b; });
}
void BM_SoftSqrt(benchmark::State& s) {
  softBinary(s,
             [](SoftExtended a, SoftExtended, SoftFlags& f) { return softSqrt(a, f); });
}
void BM_NativeSqrt(benchmark::State& s) {
  nativeBinary(s, [](long double a, long double) { return std::sqrt(a); });
}
void BM_SoftPower(benchmark::State& s) {
  softBinary(s, [](SoftExtended a, SoftExtended b, SoftFlags& f) {
    return softPower(a, softDiv(softFromInt32(1), b, f), f);
  });
}
void BM_NativePower(benchmark::State& s) {
  nativeBinary(s, [](long double a, long double b) { return std::pow(a, 1.0L / b); });
}
void BM_SoftCompare(benchmark::State& s) {
  softBinary(s, [](SoftExtended a, SoftExtended b, SoftFlags&) {
    return softCompare(a, b) < 0;
  });
}
void BM_NativeCompare(benchmark::State& s) {
  nativeBinary(s, [](long double a, long double b) { return a < b; });
}

// Widen a stored value, operate, round back to binary32: the shape of every
// statement of the statistics.
void BM_SoftWidenMulStore(benchmark::State& state) {
  const auto& v = operands().singles;
  size_t i = 0;
  for (auto _ : state) {
    SoftFlags flags;
    benchmark::DoNotOptimize(softToFloat(
        softMul(softFromFloat(v[i]), softFromFloat(v[(i + 1) % kOperands]), flags),
        flags));
    i = (i + 1) % kOperands;
  }
}
void BM_NativeWidenMulStore(benchmark::State& state) {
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

BENCHMARK(BM_SoftAdd);
BENCHMARK(BM_NativeAdd);
BENCHMARK(BM_SoftMul);
BENCHMARK(BM_NativeMul);
BENCHMARK(BM_SoftDiv);
BENCHMARK(BM_NativeDiv);
BENCHMARK(BM_SoftSqrt);
BENCHMARK(BM_NativeSqrt);
BENCHMARK(BM_SoftPower);
BENCHMARK(BM_NativePower);
BENCHMARK(BM_SoftCompare);
BENCHMARK(BM_NativeCompare);
BENCHMARK(BM_SoftWidenMulStore);
BENCHMARK(BM_NativeWidenMulStore);

}  // namespace
}  // namespace korvanex
