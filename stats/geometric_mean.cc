#include "stats/geometric_mean.h"

#include <optional>
#include <vector>

#include "app/report_lines.h"
#include "app/run_end.h"

namespace korvanex {
namespace {

constexpr int kPollEvery = 1024;

// The weighted geometric mean of x of weight p and y of weight q, p != q,
// both values greater than 0: the root of the product of the powers,
// (x^p * y^q)^(1 / (p + q)), wherever both powers and their product are
// finite and not 0. From a few hundred merged values on they need not be:
// 10000^1024 * 10000^276 overflows, 0.0001^1024 * 0.0001^276 underflows to
// 0, although the mean lies between x and y. There the powers are taken of the shares of the weights instead,
// x^(p / (p + q)) * y^(q / (p + q)), whose factors lie between 1 and
// their values, so that neither they nor their product leave the range.
Wide weightedMean(Wide x, Wide p, Wide y, Wide q) {
  const Wide e = widen(1.0f) / (p + q);
  const std::optional<Wide> a = powerInRange(x, p);
  const std::optional<Wide> b = a ? powerInRange(y, q) : std::nullopt;
  const std::optional<Wide> product = b ? productInRange(*a, *b) : std::nullopt;
  if (product) return powerWide(*product, e);
  return powerWide(x, p * e) * powerWide(y, q * e);
}

// Merges elements i and j (both greater than 0) into element i: their
// weighted geometric mean, stored negated so that it takes no further part
// in this sweep; j is merged away.
void mergePair(RunState& s, int i, int j) {
  Single* v = s.values.data();
  Single* w = s.weights.data();
  if (widen(w[i]) == widen(w[j])) {
    v[i] = storeSingle(-sqrtWide(widen(v[i]) * widen(v[j])));
  } else {
    v[i] = storeSingle(-weightedMean(widen(v[i]), widen(w[i]), widen(v[j]), widen(w[j])));
  }
  w[i] = storeSingle(widen(w[i]) + widen(w[j]));
  w[j] = 0;
  v[j] = 0;
  s.geometricMean = storeSingle(-widen(v[i]));
}

}  // namespace

// A sweep merges the elements that are positive when it starts in index
// order, the first with the second, the third with the fourth, and so on;
// zeros never take part again. So each sweep walks only the list of
// elements that are not 0, which halves from sweep to sweep. The sweeps end
// when one makes no merge and its sign pass turned no element positive.
void computeGeometricMean(RunState& s) {
  keyboardPoll();
  if (!(widen(s.positiveCount) > widen(0.0f))) return;
  const int n = roundToInt32(widen(s.valueCount));
  std::vector<int> live;  // indexes of the elements that are not 0
  for (int i = 1; i <= n; ++i) {
    if (s.values[i] != 0.0f) live.push_back(i);
  }
  bool merged = false;
  for (;;) {
    keyboardPoll();
    s.mergeCount = 0;
    int waiting = 0;  // a positive element without partner yet
    for (size_t t = 0; t < live.size(); ++t) {
      const int i = live[t];
      if (s.values[i] > 0.0f) {
        if (waiting == 0) {
          waiting = i;
        } else {
          s.mergeCount = storeSingle(widen(s.mergeCount) + widen(1.0f));
          mergePair(s, waiting, i);
          waiting = 0;
          merged = true;
        }
      }
      if (t % kPollEvery == 0) keyboardPoll();
    }
    bool turned = false;
    size_t kept = 0;
    for (size_t t = 0; t < live.size(); ++t) {
      const int i = live[t];
      if (s.values[i] < 0.0f) {
        s.values[i] = storeSingle(-widen(s.values[i]));
        turned = true;
      }
      if (s.values[i] != 0.0f) live[kept++] = i;
    }
    live.resize(kept);
    if (widen(s.mergeCount) == widen(0.0f) && !turned) break;
  }
  // The counters as the full pair loops and the sign pass leave them.
  if (n >= 2) s.indexJ = static_cast<Single>(n + 1);
  s.indexI = static_cast<Single>(n + 1);
  // Without any merge the one element that is not 0 is the mean.
  if (!merged) s.geometricMean = s.values[live.front()];
  printReportLine(s, "Geometrischer Mittelwert:", s.geometricMean);
}

}  // namespace korvanex
