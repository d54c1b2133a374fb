// The floor of korvanex --accurate's job: a minimal program that reads
// KORVANEX.WRT whole, parses every line with fast_float as a double, sorts
// the values with std::sort and prints their mean. Built beside korvanex
// with the same compiler and flags.
#include <fast_float/fast_float.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

int main() {
  std::FILE* f = std::fopen("KORVANEX.WRT", "rb");
  if (f == nullptr) return 1;
  std::string data;
  char block[1 << 16];
  for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) data.append(block, n);
  std::fclose(f);
  std::vector<double> values;
  const char* p = data.data();
  const char* const end = p + data.size();
  while (p < end) {
    double x = 0;
    p = fast_float::from_chars(p, end, x).ptr;
    values.push_back(x);
    while (p < end && (*p == '\r' || *p == '\n')) ++p;
  }
  std::sort(values.begin(), values.end());
  double sum = 0;
  for (const double v : values) sum += v;
  std::printf("%.17g\n", values.empty() ? 0.0 : sum / static_cast<double>(values.size()));
}
