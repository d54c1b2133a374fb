#include "tests/textout/reference_number_text.h"

#include <string>
#include <vector>

namespace korvanex {
namespace {

// The slow reference works on the exact decimal expansion, found with
// integer arithmetic alone.

// A natural number in base 10^9 limbs, least significant first.
using BigNumber = std::vector<uint32_t>;
constexpr uint32_t kLimb = 1000000000;

BigNumber times(const BigNumber& a, uint32_t factor) {
  BigNumber r;
  uint64_t carry = 0;
  for (uint32_t limb : a) {
    carry += static_cast<uint64_t>(limb) * factor;
    r.push_back(static_cast<uint32_t>(carry % kLimb));
    carry /= kLimb;
  }
  while (carry != 0) {
    r.push_back(static_cast<uint32_t>(carry % kLimb));
    carry /= kLimb;
  }
  return r;
}

std::string decimal(const BigNumber& a) {
  std::string s = std::to_string(a.back());
  for (size_t i = a.size() - 1; i-- > 0;) {
    const std::string limb = std::to_string(a[i]);
    s += std::string(9 - limb.size(), '0') + limb;
  }
  return s;
}

// powers[k] = base^k for k = 0 .. count-1.
std::vector<BigNumber> powers(uint32_t base, int count) {
  std::vector<BigNumber> p{BigNumber{1}};
  while (static_cast<int>(p.size()) < count) p.push_back(times(p.back(), base));
  return p;
}

std::string twoDigits(int v) {
  std::string s = std::to_string(v);
  if (s.size() < 2) s.insert(s.begin(), '0');
  return s;
}

// The number text of the Single with these bits, from its exact value
// m * 2^q written out in decimal.
}  // namespace

std::string referenceText(uint32_t bits) {
  static const std::vector<BigNumber> powersOfTwo = powers(2, 105);
  static const std::vector<BigNumber> powersOfFive = powers(5, 150);
  const std::string sign = (bits >> 31) != 0 ? "-" : " ";
  const uint32_t field = (bits >> 23) & 0xFF;
  const uint32_t fraction = bits & 0x7FFFFF;
  if (field == 0 && fraction == 0) return " 0";
  if (field == 0xFF) {
    if (fraction == 0) return sign + "1.#INF";
    return sign + (bits == 0xFFC00000 ? "1.#IND" : "1.#NAN");
  }
  const uint32_t m = field == 0 ? fraction : fraction | 0x800000;
  const int q = field == 0 ? -149 : static_cast<int>(field) - 150;
  // m * 2^q = all * 10^-k, and the magnitude is 0.all * 10^E.
  const std::string all = decimal(times(q >= 0 ? powersOfTwo[q] : powersOfFive[-q], m));
  const int k = q >= 0 ? 0 : -q;
  int exponent10 = static_cast<int>(all.size()) - k;

  // 16 digits, the last rounded by the rest (an exact half to even).
  std::string first16 = all.substr(0, 16);
  first16.resize(16, '0');
  uint64_t n16 = std::stoull(first16);
  if (all.size() > 16) {
    const std::string rest = all.substr(16);
    const bool aboveHalf = rest[0] > '5' || (rest[0] == '5' &&
                           rest.find_first_not_of('0', 1) != std::string::npos);
    const bool half = rest[0] == '5' && !aboveHalf;
    if (aboveHalf || (half && n16 % 2 == 1)) ++n16;
  }
  if (n16 == 10000000000000000) {
    n16 = 1000000000000000;
    ++exponent10;
  }
  // Seven digits by the eighth.
  uint64_t d = n16 / 1000000000;
  if ((n16 / 100000000) % 10 >= 5) ++d;
  if (d == 10000000) {
    d = 1000000;
    ++exponent10;
  }
  int e = exponent10 - 7;
  while (d % 10 == 0) {
    d /= 10;
    ++e;
  }
  const std::string digits = std::to_string(d);
  const int n = static_cast<int>(digits.size());

  if (e >= 0 && n + e <= 7) return sign + digits + std::string(e, '0');
  if (e < 0 && e >= -7) {
    // Written out: the digits padded on the left to hold -e decimals.
    const size_t decimals = static_cast<size_t>(-e);
    std::string padded = digits;
    if (padded.size() < decimals) padded.insert(0, decimals - padded.size(), '0');
    const std::string whole = padded.substr(0, padded.size() - decimals);
    if (whole.size() <= 7) return sign + whole + "." + padded.substr(whole.size());
  }
  const int p = n + e - 1;
  std::string body = digits.substr(0, 1);
  if (n > 1) {
    body += '.';
    body += digits.substr(1);
  }
  body += p < 0 ? "E-" : "E+";
  return sign + body + twoDigits(p < 0 ? -p : p);
}

}  // namespace korvanex
