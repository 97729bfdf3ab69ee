/*
 * Creates a fresh, uniquely named directory under the system temporary directory when constructed,
 * and removes it with all its content when destroyed; copying is deleted, so only one object ever
 * removes a given folder.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace aerovant::bench {

// A fresh working root below the system's temporary directory, removed with its content.
class ScratchRoot {
 public:
  ScratchRoot() {
    // mkdtemp replaces the trailing XXXXXX in place, so on success `pattern` holds the created
    // path.
    std::string pattern = (std::filesystem::temp_directory_path() / "aerovant-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot create a scratch folder");
    }
    path_ = pattern;
  }
  ~ScratchRoot() {
    // Failures are swallowed so the destructor never throws.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchRoot(const ScratchRoot&) = delete;
  ScratchRoot& operator=(const ScratchRoot&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace aerovant::bench
