// Loop counters are whole numbers far below 2^24, so int counters take
// exactly the values the Single counters take, and every index stays within
// the array, so the checked access could not fault: both are kept plain
// here for speed. Every comparison and every statement is evaluated in Wide
// and stored through storeSingle, in the order the loops give.
#include "tests/stats/reference_stats.h"

#include <optional>

#include "app/run_end.h"

namespace korvanex::reference {
namespace {

int countOf(const RunState& s) { return roundToInt32(widen(s.valueCount)); }
Single counter(int i) { return storeSingle(widen(static_cast<int32_t>(i))); }

}  // namespace

void exchangeSort(RunState& s) {
  const int n = countOf(s);
  Single* v = s.values.data();
  int i = 1;
  for (; i <= n - 1; ++i) {
    int j = i + 1;
    for (; j <= n; ++j) {
      if (widen(v[i]) > widen(v[j])) {
        const Single t = v[i];
        v[i] = v[j];
        v[j] = t;
      }
    }
    s.indexJ = counter(j);
  }
  s.indexI = counter(i);
}

void prepareWeights(RunState& s) {
  s.weights.allocate(roundToInt16(widen(s.valueCount)));
  const int n = countOf(s);
  int i = 1;
  for (; i <= n; ++i) s.weights.at(widen(static_cast<int32_t>(i))) = 1.0f;
  s.indexI = counter(i);
}

void trimmedMeans(RunState& s) {
  s.topTrimLevel = storeSingle(widen(divInt32(roundToInt32(widen(s.valueCount)), 2)));
  if (widen(s.topTrimLevel) * widen(2.0f) == widen(s.valueCount)) {
    s.topTrimLevel = storeSingle(widen(s.topTrimLevel) - widen(1.0f));
  }
  if (widen(s.topTrimLevel) < widen(0.0f)) {
    s.trimmedMin = 0;
    s.trimmedMax = 0;
  } else {
    const Single* v = s.values.data();
    const Single limit = s.topTrimLevel;
    for (s.trimLevel = 0; !(widen(s.trimLevel) > widen(limit));
         s.trimLevel = storeSingle(widen(s.trimLevel) + widen(1.0f))) {
      s.trimmedMid = 0;
      const int first = roundToInt32(widen(s.trimLevel) + widen(1.0f));
      const int last = roundToInt32(widen(s.valueCount) - widen(s.trimLevel));
      int i = first;
      for (; i <= last; ++i) s.trimmedMid = storeSingle(widen(v[i]) + widen(s.trimmedMid));
      s.indexI = counter(i);
      s.trimmedMid = storeSingle(widen(s.trimmedMid) /
                                 (widen(s.valueCount) - widen(2.0f) * widen(s.trimLevel)));
      if (widen(s.trimLevel) == widen(0.0f)) {
        s.trimmedMin = s.trimmedMid;
        s.trimmedMax = s.trimmedMid;
      }
      if (widen(s.trimmedMin) > widen(s.trimmedMid)) s.trimmedMin = s.trimmedMid;
      if (widen(s.trimmedMax) < widen(s.trimmedMid)) s.trimmedMax = s.trimmedMid;
    }
  }
  s.trimmedMid = storeSingle((widen(s.trimmedMin) + widen(s.trimmedMax)) / widen(2.0f));
  Wide product = widen(s.trimmedMin) * widen(s.trimmedMax);
  if (product < widen(0.0f)) product = -product;
  if (product == widen(0.0f)) product = widen(0.0f);
  s.trimmedGeo = storeSingle(sqrtWide(product));
}

void mergeSweeps(RunState& s) {
  if (!(widen(s.positiveCount) > widen(0.0f))) return;
  const int n = countOf(s);
  Single* v = s.values.data();
  Single* w = s.weights.data();
  const Wide zero = widen(0.0f);
  bool merged = false;
  bool turned = true;
  while (turned || !(widen(s.mergeCount) == zero)) {
    s.mergeCount = 0;
    int i = 1;
    for (; i <= n - 1; ++i) {
      int j = i + 1;
      for (; j <= n; ++j) {
        const bool first = widen(v[i]) > zero;
        const bool second = widen(v[j]) > zero;
        if (first && second) {
          s.mergeCount = storeSingle(widen(s.mergeCount) + widen(1.0f));
          if (widen(w[i]) == widen(w[j])) {
            v[i] = storeSingle(-sqrtWide(widen(v[i]) * widen(v[j])));
          } else {
            const Wide p = widen(w[i]);
            const Wide q = widen(w[j]);
            const Wide e = widen(1.0f) / (p + q);
            // The root of the product of the powers where the powers and
            // their product are finite and not 0; otherwise the product of
            // the powers of the weight shares.
            const std::optional<Wide> a = powerInRange(widen(v[i]), p);
            const std::optional<Wide> b = powerInRange(widen(v[j]), q);
            std::optional<Wide> ab;
            if (a && b) ab = productInRange(*a, *b);
            if (ab) {
              v[i] = storeSingle(-powerWide(*ab, e));
            } else {
              v[i] = storeSingle(-(powerWide(widen(v[i]), p * e) *
                                   powerWide(widen(v[j]), q * e)));
            }
          }
          w[i] = storeSingle(widen(w[i]) + widen(w[j]));
          w[j] = 0;
          v[j] = 0;
          s.geometricMean = storeSingle(-widen(v[i]));
          merged = true;
        }
      }
      s.indexJ = counter(j);
    }
    turned = false;
    for (i = 1; i <= n; ++i) {
      if (widen(v[i]) < zero) {
        v[i] = storeSingle(-widen(v[i]));
        turned = true;
      }
    }
    s.indexI = counter(i);
  }
  if (!merged) {
    for (int i = 1; i <= n; ++i) {
      if (widen(v[i]) > zero) s.geometricMean = v[i];
    }
  }
}

}  // namespace korvanex::reference
