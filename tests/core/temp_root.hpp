/*
 * Gives each test its own folder under the system temporary directory, created by mkdtemp from a
 * prefix and removed on destruction. Copying is deleted so that only one object removes a given
 * folder.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace aerovant::testing {

// A fresh folder below the system's temporary directory, removed with its content, including
// folders a test left without write permission.
class TempRoot {
 public:
  explicit TempRoot(std::string_view prefix = "aerovant-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot create temporary folder");
    }
    // canonical resolves links in the temporary path, so paths derived from it name the real
    // location.
    path_ = std::filesystem::canonical(pattern);
  }
  ~TempRoot() {
    namespace fs = std::filesystem;
    std::error_code ignored;
    // Owner permissions are added to the root and every entry below it so that remove_all can
    // delete inside folders left unwritable. Error codes are taken and ignored, so cleanup never
    // throws from the destructor.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(path_, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(path_, ignored);
  }
  TempRoot(const TempRoot&) = delete;
  TempRoot& operator=(const TempRoot&) = delete;

  const std::filesystem::path& path() const noexcept { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

 private:
  std::filesystem::path path_;
};

}  // namespace aerovant::testing
