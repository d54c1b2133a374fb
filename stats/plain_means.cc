/*
 * Divides a sum and count pair in Wide: both operands are widened first, so that the finished
 * quotient alone passes through storeSingle.
 */
#include "stats/plain_means.h"

namespace korvanex {

Single arithmeticMean(Single valueSum, Single valueCount) {
  return storeSingle(widen(valueSum) / widen(valueCount));
}

Single harmonicMean(Single nonZeroCount, Single reciprocalSum) {
  return storeSingle(widen(nonZeroCount) / widen(reciprocalSum));
}

Single positiveMean(Single positiveSum, Single positiveCount) {
  return storeSingle(widen(positiveSum) / widen(positiveCount));
}

}  // namespace korvanex
