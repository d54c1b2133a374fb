/*
 * Turns a statistic into the text of its projected total, computed in Wide and narrowed once;
 * adding 0.5 before the floor rounds halves upward, so -2.5 gives -2.
 */
#include "app/projected_total.h"

#include "textout/number_text.h"

namespace korvanex {

namespace {

Single projectedTotal(const RunState& s, Single statistic) {
  const Wide total = (widen(s.expectedCount) - widen(s.valueCount)) * widen(statistic) +
                     widen(s.valueSum) + widen(0.5f);
  return storeSingle(floorWhole(total));
}

}  // namespace

TempText projectedTotalText(TextStorage& texts, const RunState& s, Single statistic) {
  return trimLeadingBlanks(texts, numberText(texts, projectedTotal(s, statistic)));
}

}  // namespace korvanex
