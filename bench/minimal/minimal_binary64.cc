// The floor of korvanex's job at any number of values, as the whole-process
// benchmark of --accurate measures it: a minimal program that reads
// KORVANEX.WRT whole, parses every line with fast_float into a double,
// sorts the values with std::sort and prints their mean. Built beside
// korvanex with the same compiler and flags.
#include <fast_float/fast_float.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main() {
  std::ifstream in("KORVANEX.WRT", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<double> values;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    double v = 0;
    const fast_float::from_chars_result r = fast_float::from_chars(p, end, v);
    values.push_back(v);
    p = r.ptr;
    while (p < end && *p != '\n') ++p;
    ++p;
  }
  std::sort(values.begin(), values.end());
  double sum = 0;
  for (const double v : values) sum += v;
  std::printf("%.17g\n", values.empty() ? 0.0 : sum / static_cast<double>(values.size()));
}
