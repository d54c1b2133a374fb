// The powers of ten by which number parsing scales its mantissa: one factor
// for each non-zero octal digit d (1..7) of the power, at weight 8^k
// (k = 0, 1, 2), for positive and negative powers.
#pragma once

#include <cstdint>

#include "stats/numeric.h"

namespace korvanex {

// The Wide value nearest to 10^(d * 8^k), or to 10^-(d * 8^k) when negative
// is set; k in 0..2, d in 1..7.
Wide powerOfTenFactor(bool negative, int k, int d);

// M * 10^P in Wide, |P| below 8^3: M times the factor of each non-zero
// octal digit of |P|, from the lowest up, each product rounded to the
// 64-bit significand.
Wide scaleByPowerOfTen(uint64_t mantissa, int power);
// scaleByPowerOfTen(mantissa, -magnitude) for a mantissa below 2^63 and a
// magnitude below 64, whose two products stay far inside the Wide range:
// without the checks that cannot fail there.
Wide scaleDown(uint64_t mantissa, unsigned magnitude);

}  // namespace korvanex
