// Replays fuzz inputs without libFuzzer: every file named on the command line (or
// found in a named folder), then a fixed set of pseudo-random inputs, each through
// LLVMFuzzerTestOneInput. A crash or sanitizer report fails the run, and so does a
// named path that is missing or a named folder that holds no file: a corpus that was
// moved or emptied must not leave the replay passing on random inputs alone.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void RunFile(const std::filesystem::path& path, size_t* count) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  ++*count;
}

}  // namespace

int main(int argc, char** argv) {
  size_t count = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path p(argv[i]);
    std::error_code error;
    if (std::filesystem::is_directory(p, error)) {
      const size_t before = count;
      for (const auto& entry : std::filesystem::directory_iterator(p)) {
        if (entry.is_regular_file()) RunFile(entry.path(), &count);
      }
      if (count == before) {
        std::fprintf(stderr, "corpus folder %s holds no file\n", argv[i]);
        return 1;
      }
    } else if (std::filesystem::is_regular_file(p, error)) {
      RunFile(p, &count);
    } else {
      std::fprintf(stderr, "no corpus file or folder at %s\n", argv[i]);
      return 1;
    }
  }
  uint64_t state = 0x9E3779B97F4A7C15ull;
  std::vector<uint8_t> input;
  for (int round = 0; round < 2000; ++round) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    input.resize(static_cast<size_t>(state >> 52));  // up to 4095 bytes
    for (uint8_t& b : input) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      b = static_cast<uint8_t>(state >> 56);
    }
    LLVMFuzzerTestOneInput(input.data(), input.size());
    ++count;
  }
  std::printf("%zu inputs replayed\n", count);
  return 0;
}
