/*
 * Computes a projected total in Wide and turns it into text without leading blanks.
 */
#include "app/projected_total.h"

#include "textout/number_text.h"

namespace korvanex {

Single projectedTotal(const RunState& s, Single statistic) {
  // Adding 0.5 before the floor rounds halves upward: 2.5 gives 3, -2.5 gives -2.
  const Wide total = (widen(s.expectedCount) - widen(s.valueCount)) * widen(statistic) +
                     widen(s.valueSum) + widen(0.5f);
  return storeSingle(floorWhole(total));
}

TempText totalText(TextStorage& texts, Single total) {
  return trimLeadingBlanks(texts, numberText(texts, total));
}

TempText projectedTotalText(TextStorage& texts, const RunState& s, Single statistic) {
  return totalText(texts, projectedTotal(s, statistic));
}

}  // namespace korvanex
