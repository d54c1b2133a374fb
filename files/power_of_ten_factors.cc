// Made with exact integer arithmetic: for 10^n the 64 leading bits of 10^n,
// for 10^-n the 64 leading bits of 2^m div 10^n (m chosen so the quotient has
// 64 bits), each rounded to nearest with ties to even by its remainder. The
// test power_of_ten_factors_test.cc proves every entry nearest, again from
// exact integers.
#include "files/power_of_ten_factors.h"

#include <cstdint>

namespace korvanex {
namespace {

// The bits of a Wide: the table is fixed at compile time, the Wide made
// from it where it is used.
struct WideBits {
  uint16_t signAndExponent;
  uint64_t significand;
};

// kFactors[negative][k][d - 1]: the Wide value nearest to 10^(+-d * 8^k).
constexpr WideBits kFactors[2][3][7] = {
    {
        {
            {0x4002, 0xA000000000000000},  // 1e1
            {0x4005, 0xC800000000000000},  // 1e2
            {0x4008, 0xFA00000000000000},  // 1e3
            {0x400C, 0x9C40000000000000},  // 1e4
            {0x400F, 0xC350000000000000},  // 1e5
            {0x4012, 0xF424000000000000},  // 1e6
            {0x4016, 0x9896800000000000},  // 1e7
        },
        {
            {0x4019, 0xBEBC200000000000},  // 1e8
            {0x4034, 0x8E1BC9BF04000000},  // 1e16
            {0x404E, 0xD3C21BCECCEDA100},  // 1e24
            {0x4069, 0x9DC5ADA82B70B59E},  // 1e32
            {0x4083, 0xEB194F8E1AE525FD},  // 1e40
            {0x409E, 0xAF298D050E4395D7},  // 1e48
            {0x40B9, 0x82818F1281ED44A0},  // 1e56
        },
        {
            {0x40D3, 0xC2781F49FFCFA6D5},  // 1e64
            {0x41A8, 0x93BA47C980E98CE0},  // 1e128
            {0x427C, 0xE070F78D3927556B},  // 1e192
            {0x4351, 0xAA7EEBFB9DF9DE8E},  // 1e256
            {0x4426, 0x81842F29F2CCE376},  // 1e320
            {0x44FA, 0xC4C5E310AEF8AA17},  // 1e384
            {0x45CF, 0x957A4AE1EBF7F3D4},  // 1e448
        },
    },
    {
        {
            {0x3FFB, 0xCCCCCCCCCCCCCCCD},  // 1e-1
            {0x3FF8, 0xA3D70A3D70A3D70A},  // 1e-2
            {0x3FF5, 0x83126E978D4FDF3B},  // 1e-3
            {0x3FF1, 0xD1B71758E219652C},  // 1e-4
            {0x3FEE, 0xA7C5AC471B478423},  // 1e-5
            {0x3FEB, 0x8637BD05AF6C69B6},  // 1e-6
            {0x3FE7, 0xD6BF94D5E57A42BC},  // 1e-7
        },
        {
            {0x3FE4, 0xABCC77118461CEFD},  // 1e-8
            {0x3FC9, 0xE69594BEC44DE15B},  // 1e-16
            {0x3FAF, 0x9ABE14CD44753B53},  // 1e-24
            {0x3F94, 0xCFB11EAD453994BA},  // 1e-32
            {0x3F7A, 0x8B61313BBABCE2C6},  // 1e-40
            {0x3F5F, 0xBB127C53B17EC159},  // 1e-48
            {0x3F44, 0xFB158592BE068D2F},  // 1e-56
        },
        {
            {0x3F2A, 0xA87FEA27A539E9A5},  // 1e-64
            {0x3E55, 0xDDD0467C64BCE4A1},  // 1e-128
            {0x3D81, 0x91FF83775423CC06},  // 1e-192
            {0x3CAC, 0xC0314325637A193A},  // 1e-256
            {0x3BD7, 0xFD00B897478238D1},  // 1e-320
            {0x3B03, 0xA686E3E8B11B0858},  // 1e-384
            {0x3A2E, 0xDB377599B6074245},  // 1e-448
        },
    },
};

// The factors as Wides, with 1 for the digit 0: [negative][k][d].
struct FactorsByDigit {
  Wide byDigit[2][3][8];
};
consteval FactorsByDigit factorsByDigit() {
  FactorsByDigit t{};
  for (int negative = 0; negative < 2; ++negative) {
    for (int k = 0; k < 3; ++k) {
      t.byDigit[negative][k][0] = Wide::fromPositiveBits(0x3FFF, 0x8000000000000000u);
      for (int d = 1; d < 8; ++d) {
        const WideBits& f = kFactors[negative][k][d - 1];
        t.byDigit[negative][k][d] = Wide::fromPositiveBits(f.signAndExponent, f.significand);
      }
    }
  }
  return t;
}
constexpr FactorsByDigit kByDigit = factorsByDigit();

__extension__ typedef unsigned __int128 Uint128;

// v * 2^e: exact, each step staying among the normal numbers.
consteval double timesPowerOfTwo(double v, int e) {
  for (; e > 0; --e) v *= 2;
  for (; e < 0; ++e) v /= 2;
  return v;
}

consteval ScaleDownProducts scaleDownProducts() {
  constexpr WideBits kOne = {0x3FFF, 0x8000000000000000u};
  ScaleDownProducts t{};
  for (unsigned magnitude = 0; magnitude < 64; ++magnitude) {
    const unsigned low = magnitude & 7, high = magnitude >> 3;
    const WideBits& f0 = low == 0 ? kOne : kFactors[1][0][low - 1];
    const WideBits& f1 = high == 0 ? kOne : kFactors[1][1][high - 1];
    // F = s * 2^e, 2^126 <= s < 2^128.
    const Uint128 s = Uint128{f0.significand} * f1.significand;
    const int e = f0.signAndExponent + f1.signAndExponent - 2 * (16383 + 63);
    const int cut = ((s >> 127) != 0 ? 128 : 127) - 27;
    const Uint128 head = s >> cut << cut;
    t.head[magnitude] =
        timesPowerOfTwo(static_cast<double>(static_cast<uint64_t>(head >> cut)), cut + e + 34);
    t.rest[magnitude] = timesPowerOfTwo(static_cast<double>(s - head), e + 34);
    t.whole[magnitude] = timesPowerOfTwo(static_cast<double>(s), e);
  }
  return t;
}

}  // namespace

constexpr ScaleDownProducts kScaleDownProducts = scaleDownProducts();

Wide powerOfTenFactor(bool negative, int k, int d) { return kByDigit.byDigit[negative ? 1 : 0][k][d]; }

// Where a digit is 0 the product by 1 is the value itself, exactly, as a
// multiplication left out would leave it.
Wide scaleByPowerOfTen(uint64_t mantissa, int power) {
  const bool negative = power < 0;
  const unsigned magnitude = static_cast<unsigned>(negative ? -power : power);
  const auto& f = kByDigit.byDigit[negative ? 1 : 0];
  Wide value = widenUnsigned(mantissa) * f[0][magnitude & 7];
  if (magnitude >= 8) {
    value = value * f[1][(magnitude >> 3) & 7];
    if (magnitude >= 64) value = value * f[2][magnitude >> 6];
  }
  return value;
}

Wide scaleDown(uint64_t mantissa, unsigned magnitude) {
  const auto& f = kByDigit.byDigit[1];
  return multiplyInRange(multiplyInRange(widenUnsigned(mantissa), f[0][magnitude & 7]),
                         f[1][(magnitude >> 3) & 7]);
}

double scaleDownInWide(uint64_t mantissa, unsigned magnitude) {
  return roundToDouble(scaleDown(mantissa, magnitude));
}

}  // namespace korvanex
