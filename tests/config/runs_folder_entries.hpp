#pragma once

// What a runs folder holds, as the tests compare it: the file that new runs lock while they take
// their numbers is no entry of its own.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "config/workspace_catalogue.hpp"

namespace aerovant::testing {

// The names in the folder, sorted, but for the run-number lock file.
inline std::vector<std::string> runsFolderEntries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    std::string name = e.path().filename().string();
    if (name != kRunNumberLockFile) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace aerovant::testing
