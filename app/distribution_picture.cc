#include "app/distribution_picture.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "textout/number_text.h"

namespace korvanex {
void drawDistribution(PrintTarget& target, TextStorage& texts, const PictureWords& words,
                      const Histogram& bins, const Results& r, Poll& step) {
  step();
  printTextLine(target, "");
  if (!(bins.min < bins.max)) {
    step();
    printText(target, words.noSpread);
    step();
    printNumberLine(target, texts, bins.min);
    return;
  }
  const int cells = std::max(target.width() - 1, 2);
  const size_t count = bins.counts.size();
  step();
  printTextLine(target, words.title);

  // The rows: the bounds left-aligned after their sign position, the
  // counts right-aligned, the bars in the room that is left.
  std::vector<std::string> bounds;
  size_t boundWidth = 0;
  for (const Single lower : bins.lower) {
    bounds.push_back(numberText(texts, lower).bytes());
    boundWidth = std::max(boundWidth, bounds.back().size());
  }
  const uint32_t most = *std::max_element(bins.counts.begin(), bins.counts.end());
  const size_t countWidth = trimmedNumberText(texts, static_cast<Single>(most)).size();
  const long room = std::max(1L, static_cast<long>(cells) - static_cast<long>(boundWidth) -
                                     static_cast<long>(countWidth) - 2);
  for (size_t i = 0; i < count; ++i) {
    step();
    std::string row = bounds[i];
    row.resize(boundWidth, ' ');
    const std::string n = trimmedNumberText(texts, static_cast<Single>(bins.counts[i]));
    row.append(countWidth - n.size() + 1, ' ');
    row += n;
    const uint64_t c = bins.counts[i];
    if (c > 0) {
      const uint64_t halves =
          std::max<uint64_t>(1, (4 * c * static_cast<uint64_t>(room) + most) / (2 * uint64_t{most}));
      row += ' ';
      row.append(halves / 2, kFullBlock);
      if (halves % 2 != 0) row += kHalfBlock;
    }
    printTextLine(target, row);
  }

  // The box line on the scale from min to max.
  const double lowest = bins.min;
  const double span = static_cast<double>(bins.max) - lowest;
  const auto column = [&](Single x) {
    const double c = std::round((x - lowest) / span * (cells - 1));
    return static_cast<size_t>(std::clamp(c, 0.0, static_cast<double>(cells - 1)));
  };
  std::string line(static_cast<size_t>(cells), kWhisker);
  const size_t first = column(r.firstQuartile);
  const size_t third = column(r.thirdQuartile);
  for (size_t i = first; i <= third; ++i) line[i] = kBoxFill;
  // In this order; a later mark covers an earlier one on the same column,
  // the median last, as the middle of the box matters most.
  struct Mark {
    char glyph;
    size_t column;
    std::string name;
  };
  const Mark marks[] = {
      {kMinMark, 0, "Min " + trimmedNumberText(texts, bins.min)},
      {kMaxMark, static_cast<size_t>(cells - 1), "Max " + trimmedNumberText(texts, bins.max)},
      {kFirstQuartileMark, first, words.firstQuartile},
      {kThirdQuartileMark, third, words.thirdQuartile},
      {kMeanMark, column(r.arithmeticMean), words.mean},
      {kMedianMark, column(r.median), words.median},
  };
  for (const Mark& m : marks) line[m.column] = m.glyph;
  step();
  printTextLine(target, line);

  // The names, each after its mark and said to be covered where another
  // mark hides it, as items of their own: on a narrow screen the fit rule
  // breaks the line between them.
  constexpr size_t kNamed[] = {0, 2, 5, 3, 4, 1};  // left to right, as a rule
  for (const size_t i : kNamed) {
    const Mark& m = marks[i];
    std::string item = i == 0 ? "" : "  ";
    item += m.glyph;
    item += ' ';
    item += m.name;
    if (line[m.column] != m.glyph) item += words.covered;
    step();
    if (i == 1) {
      printTextLine(target, item);
    } else {
      printText(target, item);
    }
  }
}

void drawSampleBoxes(PrintTarget& target, std::span<const SampleSummary> samples, const char* scaleFrom,
                     const char* scaleTo, const char* legend, Poll& step) {
  double lowest = samples.front().min;
  double highest = samples.front().max;
  for (const SampleSummary& s : samples) {
    lowest = std::min(lowest, s.min);
    highest = std::max(highest, s.max);
  }
  step();
  printTextLine(target, "");
  step();
  printTextLine(target, std::string(scaleFrom) + " " + trimmedAccurateNumberText(lowest) + " " +
                            scaleTo + " " + trimmedAccurateNumberText(highest) + ":");
  // After the sample's number and a blank.
  const int cells = std::max(target.width() - 3, 2);
  const double span = highest - lowest;
  const auto column = [&](double x) {
    const double c = span > 0 ? std::round((x - lowest) / span * (cells - 1)) : 0;
    return static_cast<size_t>(std::clamp(c, 0.0, static_cast<double>(cells - 1)));
  };
  for (size_t k = 0; k < samples.size(); ++k) {
    const SampleSummary& s = samples[k];
    std::string line(static_cast<size_t>(cells), ' ');
    for (size_t i = column(s.min); i <= column(s.max); ++i) line[i] = kWhisker;
    for (size_t i = column(s.firstQuartile); i <= column(s.thirdQuartile); ++i) line[i] = kBoxFill;
    // A later mark covers an earlier one, the median last.
    line[column(s.min)] = kMinMark;
    line[column(s.max)] = kMaxMark;
    line[column(s.firstQuartile)] = kFirstQuartileMark;
    line[column(s.thirdQuartile)] = kThirdQuartileMark;
    line[column(s.mean)] = kMeanMark;
    line[column(s.median)] = kMedianMark;
    line.erase(line.find_last_not_of(' ') + 1);
    step();
    printTextLine(target, std::to_string(k + 1) + " " + line);
  }
  step();
  printTextLine(target, std::string("  ") + legend);
}

}  // namespace korvanex
