// The picture of --plot read back as a person reads it: the marks of the
// box line, taken back to values by the scale from the smallest to the
// largest value that the names line gives, agree with the report's
// numbers; the rows add up to the values; the picture fits its screen; the
// keyboard breaks and pauses it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/distribution_picture.h"
#include "app/run.h"
#include "tests/test_support.h"

namespace korvanex {
namespace {

std::vector<std::string> linesOf(const std::string& text, const std::string& end) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at; (at = text.find(end, start)) != std::string::npos; start = at + end.size()) {
    lines.push_back(text.substr(start, at - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

double numberAfter(const std::string& line, const std::string& word) {
  const size_t at = line.find(word);
  return at == std::string::npos ? NAN : std::strtod(line.c_str() + at + word.size(), nullptr);
}

struct Screen {
  int width;
  int lines;
  bool console;
};

class DistributionPicture : public ::testing::Test {
 protected:
  // A fresh platform of the screen's size, before the run on it.
  FakePlatform& platform(const Screen& screen) {
    run.reset();
    fake = std::make_unique<FakePlatform>(screen.width, screen.lines);
    fake->stdoutConsole = screen.console;
    return *fake;
  }
  // Runs with --plot on values (one a line) and returns the status.
  int plotRun(const std::string& values) {
    fake->files["/data/KORVANEX.WRT"] = values;
    RunOptions options;
    options.plot = true;
    options.resultFiles = false;
    run = std::make_unique<::korvanex::Run>(*fake, makeGermanReport, options);
    return runEndsWith([&] { run->run(); });
  }
  // The lines shown: on the screen, or on the redirected standard output.
  std::vector<std::string> shown() const {
    return fake->stdoutConsole ? linesOf(fake->screenText(), "\n")
                               : linesOf(fake->stdoutBytes, "\r\n");
  }

  std::unique_ptr<FakePlatform> fake;
  std::unique_ptr<::korvanex::Run> run;
};

TEST_F(DistributionPicture, MarksReadBackFromTheScaleAreTheReportsNumbers) {
  struct Case {
    const char* name;
    std::string values;
  };
  std::vector<Case> cases = {{"skewed", ""}, {"negative", ""}, {"narrow range near 1e6", ""}};
  for (int i = 1; i <= 1000; ++i) cases[0].values += std::to_string(i * i / 1000.0) + "\r\n";
  for (int i = 1; i <= 60; ++i) cases[1].values += std::to_string(-i * i / 10.0) + "\r\n";
  for (int i = 0; i < 100; ++i) cases[2].values += std::to_string(1e6 + i * i / 800.0) + "\r\n";
  for (const Screen screen : {Screen{80, 25, false}, Screen{120, 40, true}, Screen{40, 25, true}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " on " + std::to_string(screen.width) + "x" +
                   std::to_string(screen.lines) + (screen.console ? " console" : " redirected"));
      platform(screen);
      ASSERT_EQ(plotRun(c.values), 0);
      const std::vector<std::string> lines = shown();
      size_t names = 0;
      while (names < lines.size() && lines[names].rfind(std::string{kMinMark} + " Min ", 0) != 0) {
        ++names;
      }
      ASSERT_LT(names, lines.size());
      ASSERT_GT(names, 0u);
      const std::string& box = lines[names - 1];
      const std::string named = lines[names] + (names + 1 < lines.size() ? lines[names + 1] : "");
      const double min = numberAfter(named, "Min ");
      const double max = numberAfter(named, "Max ");
      const Results& r = run->state.results;
      const int cells = static_cast<int>(box.size());
      EXPECT_EQ(cells, screen.width - 1);
      const double column = (max - min) / (cells - 1);
      struct Mark {
        char glyph;
        double reported;
      };
      for (const Mark m : {Mark{kFirstQuartileMark, r.firstQuartile}, {kMedianMark, r.median},
                           {kThirdQuartileMark, r.thirdQuartile}, {kMeanMark, r.arithmeticMean}}) {
        const size_t at = box.find(m.glyph);
        ASSERT_NE(at, std::string::npos) << "no mark " << m.glyph << " in " << box;
        EXPECT_NEAR(min + static_cast<double>(at) * column, m.reported,
                    column / 2 + std::abs(m.reported) * 1e-6)
            << "mark " << m.glyph;
      }
      EXPECT_EQ(box.front(), kMinMark);
      EXPECT_EQ(box.back(), kMaxMark);

      // The rows between the title and the box line hold every value, and
      // the largest count has the longest bar.
      size_t title = 0;
      while (title < names && lines[title].rfind("H\x84ufigkeiten", 0) != 0) ++title;
      ASSERT_LT(title + 1, names - 1);
      long counted = 0;
      size_t longest = 0;
      for (size_t row = title + 1; row + 1 < names; ++row) {
        std::istringstream fields(lines[row]);
        double lower;
        long count;
        fields >> lower >> count;
        counted += count;
        longest = std::max(longest, lines[row].size());
        EXPECT_LE(lines[row].size(), static_cast<size_t>(screen.width - 1));
      }
      EXPECT_EQ(counted, static_cast<long>(run->state.valueCount));
      EXPECT_EQ(longest, static_cast<size_t>(screen.width - 1));
      // From its title on, the picture and the line the cursor ends on fit
      // the print window: on the screen the title is still shown.
      if (!screen.console) {
        EXPECT_LE(lines.size() - title + 1, static_cast<size_t>(screen.lines - 1));
      }
    }
  }
}

TEST_F(DistributionPicture, TheKeyboardBreaksAndPausesThePicture) {
  const std::string values = "1\r\n2\r\n3\r\n4\r\n10\r\n";
  const Screen redirected{80, 25, false};
  platform(redirected);
  ASSERT_EQ(plotRun(values), 0);
  const std::string whole = fake->stdoutBytes;
  const long polls = fake->keyTakes;
  // A break at any poll of the picture ends the run there, as anywhere.
  bool brokenInside = false;
  for (long at = polls; at > 0 && !brokenInside; --at) {
    platform(redirected).keysAtTake[at].breakRequest = true;
    ASSERT_EQ(plotRun(values), 130);
    const std::string& out = fake->stdoutBytes;
    ASSERT_THAT(out, ::testing::EndsWith("*Unterbrochen*"));
    const std::string before = out.substr(0, out.size() - 14);
    EXPECT_EQ(whole.substr(0, before.size()), before);
    brokenInside = before.find("ufigkeiten") != std::string::npos &&
                   before.find("Max ") == std::string::npos;
  }
  EXPECT_TRUE(brokenInside) << "no break came between the title and the names";

  // A pause in the picture holds it until another key; the picture is the
  // same.
  FakePlatform& paused = platform(redirected);
  paused.keysAtTake[polls - 8].pauseRequest = true;
  paused.keysAtTake[polls - 3].otherKey = true;
  ASSERT_EQ(plotRun(values), 0);
  EXPECT_EQ(fake->stdoutBytes, whole);
  EXPECT_EQ(fake->keyTakes, polls + 5);
}

}  // namespace
}  // namespace korvanex
