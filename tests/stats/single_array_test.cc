#include "stats/single_array.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "tests/test_support.h"

namespace korvanex {
namespace {

// What an access leaves: the element's position, or the error and place
// of its fault.
struct Access {
  long position = -1;
  FaultPlace fault;
  bool operator==(const Access&) const = default;
};

// An index given as a Single reaches the element, or the fault, that the
// same index converted and checked in Wide reaches: whole numbers within
// the bounds, signed zeros, fractions, the bounds and beyond, the end of
// the 16-bit range, huge, infinite and NaN indexes, and random ones.
TEST(SingleArray, SingleIndexIsTheWideIndex) {
  const Single inf = std::numeric_limits<Single>::infinity();
  for (const int16_t upper : {int16_t{0}, int16_t{100}, int16_t{16383}}) {
    SingleArray array;
    array.allocate(upper);
    const auto access = [&array](const auto& index) {
      Access a;
      a.fault = faultPlaceOf([&] { a.position = &array.at(index) - array.data(); });
      return a;
    };
    const Single u = static_cast<Single>(upper);
    std::vector<Single> indexes = {-1.0f, -0.0f, 0.0f, 0x1p-149f, -0x1p-149f, 0.5f, 1.0f, 1.5f,
                                   u - 0.5f, u, u + 0.5f, u + 1.0f, 16384.0f, 32767.0f,
                                   32767.5f, 32768.0f, -32768.0f, -32768.5f, 1e30f, -1e30f,
                                   std::numeric_limits<Single>::max(), inf, -inf,
                                   std::numeric_limits<Single>::quiet_NaN()};
    for (int i = -3; i <= upper + 3; ++i) indexes.push_back(static_cast<Single>(i));
    std::mt19937 rng(upper);
    std::uniform_real_distribution<Single> near(-3.0f, u + 3.0f);
    for (int i = 0; i < 20000; ++i) indexes.push_back(near(rng));
    for (const Single index : indexes) {
      const Access fast = access(index);
      const Access wide = access(widen(index));
      ASSERT_TRUE(fast == wide) << "upper " << upper << ", index " << index << ": "
                                << fast.position << " " << fast.fault.error << " "
                                << fast.fault.place << ", Wide: " << wide.position << " "
                                << wide.fault.error << " " << wide.fault.place;
    }
  }
}

}  // namespace
}  // namespace korvanex
