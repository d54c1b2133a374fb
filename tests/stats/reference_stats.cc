// Loop counters are whole numbers far below 2^24, so int counters take
// exactly the values the Single counters take, and every index stays within
// the array, so the checked access could not fault: both are kept plain
// here for speed. Every comparison and every statement is evaluated in Wide
// and stored through storeSingle, in the order the loops give.
#include "tests/stats/reference_stats.h"

#include <optional>
#include <vector>

namespace korvanex::reference {
namespace {

int countOf(Single valueCount) { return roundToInt32(widen(valueCount)); }

}  // namespace

void exchangeSort(SingleArray& values, Single valueCount) {
  const int n = countOf(valueCount);
  Single* v = values.data();
  for (int i = 1; i <= n - 1; ++i) {
    for (int j = i + 1; j <= n; ++j) {
      if (widen(v[i]) > widen(v[j])) {
        const Single t = v[i];
        v[i] = v[j];
        v[j] = t;
      }
    }
  }
}

void prepareWeights(SingleArray& weights, Single valueCount) {
  weights.allocate(roundToInt16(widen(valueCount)));
  const int n = countOf(valueCount);
  for (int i = 1; i <= n; ++i) weights.at(widen(static_cast<int32_t>(i))) = 1.0f;
}

TrimmedMeans trimmedMeans(const SingleArray& sorted, Single valueCount) {
  TrimmedMeans t;
  Single topTrimLevel = storeSingle(widen(divInt32(roundToInt32(widen(valueCount)), 2)));
  if (widen(topTrimLevel) * widen(2.0f) == widen(valueCount)) {
    topTrimLevel = storeSingle(widen(topTrimLevel) - widen(1.0f));
  }
  if (widen(topTrimLevel) < widen(0.0f)) {
    t.min = 0;
    t.max = 0;
  } else {
    const Single* v = sorted.data();
    const Single limit = topTrimLevel;
    for (Single level = 0; !(widen(level) > widen(limit));
         level = storeSingle(widen(level) + widen(1.0f))) {
      Single mean = 0;
      const int first = roundToInt32(widen(level) + widen(1.0f));
      const int last = roundToInt32(widen(valueCount) - widen(level));
      for (int i = first; i <= last; ++i) mean = storeSingle(widen(v[i]) + widen(mean));
      mean = storeSingle(widen(mean) / (widen(valueCount) - widen(2.0f) * widen(level)));
      const int k = roundToInt32(widen(level));
      if (widen(level) == widen(0.0f)) {
        t.min = mean;
        t.max = mean;
        t.minLevel = t.maxLevel = k;
      }
      if (widen(t.min) > widen(mean)) {
        t.min = mean;
        t.minLevel = k;
      }
      if (widen(t.max) < widen(mean)) {
        t.max = mean;
        t.maxLevel = k;
      }
    }
  }
  t.mid = storeSingle((widen(t.min) + widen(t.max)) / widen(2.0f));
  Wide product = widen(t.min) * widen(t.max);
  if (product < widen(0.0f)) product = -product;
  if (product == widen(0.0f)) product = widen(0.0f);
  t.geo = storeSingle(sqrtWide(product));
  return t;
}

namespace {

// The merge of elements i and j, both greater than 0, into element i, in
// the order of its steps; returns what the mean becomes.
Single mergePair(Single* v, Single* w, int i, int j) {
  if (widen(w[i]) == widen(w[j])) {
    v[i] = storeSingle(-sqrtWide(widen(v[i]) * widen(v[j])));
  } else {
    const Wide p = widen(w[i]);
    const Wide q = widen(w[j]);
    const Wide e = widen(1.0f) / (p + q);
    // The root of the product of the powers where the powers and their
    // product are finite and not 0; otherwise the product of the powers of
    // the weight shares.
    const std::optional<Wide> a = powerInRange(widen(v[i]), p);
    const std::optional<Wide> b = powerInRange(widen(v[j]), q);
    std::optional<Wide> ab;
    if (a && b) ab = productInRange(*a, *b);
    if (ab) {
      v[i] = storeSingle(-powerWide(*ab, e));
    } else {
      v[i] =
          storeSingle(-(powerWide(widen(v[i]), p * e) * powerWide(widen(v[j]), q * e)));
    }
  }
  w[i] = storeSingle(widen(w[i]) + widen(w[j]));
  w[j] = 0;
  v[j] = 0;
  return storeSingle(-widen(v[i]));
}

// The sign pass: makes every negative element positive; returns whether
// there was one.
bool signPass(Single* v, int n) {
  bool turned = false;
  for (int i = 1; i <= n; ++i) {
    if (widen(v[i]) < widen(0.0f)) {
      v[i] = storeSingle(-widen(v[i]));
      turned = true;
    }
  }
  return turned;
}

// Without any merge, the last element greater than 0, or mean.
Single unmerged(const Single* v, int n, Single mean) {
  for (int i = 1; i <= n; ++i) {
    if (widen(v[i]) > widen(0.0f)) mean = v[i];
  }
  return mean;
}

}  // namespace

Single mergeSweeps(SingleArray& values, SingleArray& weights, Single valueCount) {
  const int n = countOf(valueCount);
  Single* v = values.data();
  Single* w = weights.data();
  const Wide zero = widen(0.0f);
  Single mean = 1;
  Single mergeCount = 0;
  bool merged = false;
  bool turned = true;
  while (turned || !(widen(mergeCount) == zero)) {
    mergeCount = 0;
    for (int i = 1; i <= n - 1; ++i) {
      for (int j = i + 1; j <= n; ++j) {
        const bool first = widen(v[i]) > zero;
        const bool second = widen(v[j]) > zero;
        if (first && second) {
          mergeCount = storeSingle(widen(mergeCount) + widen(1.0f));
          mean = mergePair(v, w, i, j);
          merged = true;
        }
      }
    }
    turned = signPass(v, n);
  }
  return merged ? mean : unmerged(v, n, mean);
}

Single mergeSweepsInOnePass(SingleArray& values, SingleArray& weights, Single valueCount,
                            Poll& poll) {
  const int n = countOf(valueCount);
  Single* v = values.data();
  Single* w = weights.data();
  const Wide zero = widen(0.0f);
  Single mean = 1;
  bool merged = false;
  bool mergedNow = true;
  bool turned = true;
  while (turned || mergedNow) {
    poll();
    // Whether each element is not 0 when the sweep starts.
    std::vector<bool> listed(static_cast<size_t>(n) + 1);
    for (int i = 1; i <= n; ++i) listed[static_cast<size_t>(i)] = !(widen(v[i]) == zero);
    mergedNow = false;
    int waiting = 0;  // an element greater than 0 without partner yet
    int position = 0;
    for (int i = 1; i <= n; ++i) {
      if (!listed[static_cast<size_t>(i)]) continue;
      if (widen(v[i]) > zero) {
        if (waiting == 0) {
          waiting = i;
        } else {
          mean = mergePair(v, w, waiting, i);
          merged = mergedNow = true;
          waiting = 0;
        }
      }
      if (position % 1024 == 0) poll();
      ++position;
    }
    turned = signPass(v, n);
  }
  return merged ? mean : unmerged(v, n, mean);
}

}  // namespace korvanex::reference
