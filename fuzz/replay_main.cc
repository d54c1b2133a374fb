// Plays fuzz inputs without libFuzzer: each argument is a file or a folder
// of files, and each file is handed once to the target. Used by make test
// to replay the corpora with the ordinary compiler.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

int playFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return 1;
  }
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return 0;
}

int play(const std::string& path, int* count) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    std::fprintf(stderr, "no such input %s\n", path.c_str());
    return 1;
  }
  if (!S_ISDIR(st.st_mode)) {
    ++*count;
    return playFile(path);
  }
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return 1;
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_name[0] != '.') names.push_back(path + "/" + e->d_name);
  }
  ::closedir(dir);
  int failures = 0;
  for (const std::string& name : names) failures += play(name, count);
  return failures;
}

}  // namespace

int main(int argc, char** argv) {
  int failures = 0;
  int count = 0;
  for (int i = 1; i < argc; ++i) failures += play(argv[i], &count);
  std::printf("%d inputs replayed\n", count);
  return failures == 0 && count > 0 ? 0 : 1;
}
