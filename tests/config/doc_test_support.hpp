#pragma once

// Helpers of the configuration-document and catalogue tests: scratch folders and log capture.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/log_capture.hpp"
#include "core/temp_root.hpp"

namespace aerovant::testing {

// A fresh folder below the system temp folder, removed with everything in it at the end.
class ScratchDir : public TempRoot {
 public:
  ScratchDir() : TempRoot("aerovant-doc") {}
};

inline void writeText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline bool isFifo(const std::filesystem::path& p) {
  return std::filesystem::is_fifo(std::filesystem::symlink_status(p));
}

inline std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::string> folderNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  return names;
}

// Makes a capturing logger the default one for the lifetime of the object, at trace level,
// with the plain "%l %v" pattern so the tests can look for "warn [Context] ..." lines in the text.
class LogText : public LogCapture {
 public:
  LogText() : LogCapture(spdlog::level::trace, "%l %v") {}

  // Every line captured so far, each ended by a newline.
  std::string text() const {
    std::string all;
    for (const auto& line : lines()) {
      all += line;
      all += '\n';
    }
    return all;
  }
  bool contains(const std::string& piece) const { return text().find(piece) != std::string::npos; }
  std::size_t count(const std::string& piece) const {
    const std::string all = text();
    std::size_t n = 0;
    for (auto pos = all.find(piece); pos != std::string::npos; pos = all.find(piece, pos + piece.size())) ++n;
    return n;
  }
};

}  // namespace aerovant::testing
