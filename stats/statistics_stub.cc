// Provisional stages until the statistics exist.
#include "stats/geometric_mean.h"
#include "stats/medians.h"
#include "stats/plain_means.h"
#include "stats/trimmed_means.h"

namespace korvanex {
void computePlainMeans(RunState&) {}
// An overload apart from the sorts that take a SingleArray: the argument type alone selects it,
// and it leaves the state unchanged.
void sortValues(RunState&) {}
void prepareWeights(RunState&) {}
void computeTrimmedMeans(RunState&) {}
void computeMedians(RunState&) {}
void computeQuartiles(RunState&) {}
void computeGeometricMean(RunState&) {}
}  // namespace korvanex
