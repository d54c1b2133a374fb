// The floor of korvanex's job, as the whole-process benchmark measures it:
// a minimal program that reads KORVANEX.WRT, parses every line as a float,
// sorts the values and prints their mean. Built beside korvanex with the
// same compiler and flags.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

int main() {
  std::ifstream in("KORVANEX.WRT");
  std::vector<float> values;
  std::string line;
  while (std::getline(in, line)) values.push_back(std::strtof(line.c_str(), nullptr));
  std::sort(values.begin(), values.end());
  double sum = 0;
  for (float v : values) sum += v;
  std::printf("%.7g\n", values.empty() ? 0.0 : sum / static_cast<double>(values.size()));
}
