// Runs a fuzz entry point without libFuzzer: every file of the corpus folder
// given on the command line, then a fixed number of seeded mutations of them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Returns an empty corpus when no folder is given or the path is not a directory. Only regular
// files are read, in sorted path order, so runs see the same order on any file system.
std::vector<std::string> loadCorpus(const char* dir) {
  std::vector<std::string> corpus;
  std::error_code ec;
  if (dir == nullptr || !std::filesystem::is_directory(dir, ec)) {
    return corpus;
  }
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return corpus;
}

// Applies between 1 and 8 random edits to a copy of the input.
std::string mutate(std::string input, std::mt19937_64& rng, const std::vector<std::string>& corpus) {
  static const char* const tokens[] = {",", ", ", "\n", "\r\n", "\"", "{", "}", "[", "]", ":", "-",
                                       "nan", "inf", "-1", "1e309", "0", "null", "true", "\\u0000",
                                       "18446744073709551616", "9223372036854775808", " "};
  const int steps = 1 + static_cast<int>(rng() % 8);
  for (int i = 0; i < steps; ++i) {
    // pos can equal the size, so inserts can append. Flip and erase reduce it modulo the size to
    // stay on an existing byte.
    const std::size_t pos = input.empty() ? 0 : rng() % (input.size() + 1);
    switch (rng() % 6) {
      case 0:  // flip a byte
        if (!input.empty()) input[pos % input.size()] = static_cast<char>(rng() & 0xFF);
        break;
      case 1:  // delete a range
        // std::string::erase stops at the end when the count runs past it.
        if (!input.empty()) input.erase(pos % input.size(), 1 + rng() % 16);
        break;
      case 2:  // insert a token
        input.insert(pos, tokens[rng() % std::size(tokens)]);
        break;
      case 3:  // truncate
        // When pos equals the size, the input is kept whole.
        input.resize(pos);
        break;
      case 4:  // splice another corpus entry
        if (!corpus.empty()) {
          const std::string& other = corpus[rng() % corpus.size()];
          // Inserts up to 64 bytes from a random offset in another entry; substr stops at that
          // entry's end.
          if (!other.empty()) input.insert(pos, other.substr(rng() % other.size(), 1 + rng() % 64));
        }
        break;
      default:  // duplicate a range
        if (!input.empty()) {
          const std::size_t from = pos % input.size();
          // Copies up to 32 bytes starting at pos modulo the size and inserts them at pos.
          input.insert(pos, input.substr(from, 1 + rng() % 32));
        }
        break;
    }
  }
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> corpus = loadCorpus(argc > 1 ? argv[1] : nullptr);
  // An empty input is added so the mutation loop has a base and rng() % corpus.size() never
  // divides by zero.
  if (corpus.empty()) corpus.emplace_back();
  for (const auto& input : corpus) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  }
  // The count comes from the second argument, defaulting to 20000; std::stol throws if the
  // argument is not a number.
  const long iterations = argc > 2 ? std::stol(argv[2]) : 20000;
  // The fixed seed makes the mutation sequence repeat for the same corpus and count.
  std::mt19937_64 rng(0xAE20);
  for (long i = 0; i < iterations; ++i) {
    // Each mutation starts fresh from a corpus entry; edits do not build up across iterations.
    const std::string input = mutate(corpus[rng() % corpus.size()], rng, corpus);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  }
  std::printf("%zu corpus inputs and %ld mutations ran without a fault\n", corpus.size(), iterations);
  return 0;
}
