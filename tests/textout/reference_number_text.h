// The number text computed the slow way, from the exact decimal expansion
// of a Single found with integer arithmetic alone: the reference that the
// fast formatter must match for every bit pattern.
#pragma once

#include <cstdint>
#include <string>

namespace korvanex {

// Sign position and body, as numberText gives them, for the Single with
// these bits.
std::string referenceText(uint32_t bits);

}  // namespace korvanex
