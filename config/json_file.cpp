#include "config/json_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

namespace aerovant {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr const char* kInvalidStream = "Invalid file stream";
constexpr const char* kDumpError = "Error dumping json to file";

// Depth of the deepest nesting, walked without recursion.
std::size_t nestingDepth(const json& root) {
  std::vector<std::pair<const json*, std::size_t>> stack{{&root, 1}};
  std::size_t deepest = 0;
  while (!stack.empty()) {
    auto [node, depth] = stack.back();
    stack.pop_back();
    if (depth > deepest) deepest = depth;
    if (depth > kMaxJsonDepth) return depth;
    if (node->is_structured()) {
      for (const auto& child : *node) stack.emplace_back(&child, depth + 1);
    }
  }
  return deepest;
}

bool writeAll(int fd, const std::string& text) {
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// The file that a write must replace: a symbolic link is followed so the link itself survives.
fs::path writeTarget(const fs::path& path) {
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(path, ec))) {
    fs::path resolved = fs::canonical(path, ec);
    if (!ec) return resolved;
  }
  return path;
}

}  // namespace

Result<json> readJsonFile(const fs::path& path) {
  using R = Result<json>;
  std::error_code ec;
  const auto status = fs::status(path, ec);
  if (ec || !fs::is_regular_file(status)) return R::failure(kInvalidStream);

  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) return R::failure(kInvalidStream);

  std::string content;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    content.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (content.size() > kMaxJsonFileBytes) {
      return R::failure(
          fmt::format("Error fetching file to json: file is larger than {} bytes", kMaxJsonFileBytes));
    }
  }
  if (in.bad()) return R::failure("Error fetching file to json: read error");

  json value;
  try {
    std::istringstream stream(std::move(content));
    stream >> value;
  } catch (const std::exception& e) {
    return R::failure(fmt::format("Error fetching file to json: {}", e.what()));
  }
  if (nestingDepth(value) > kMaxJsonDepth) {
    return R::failure(fmt::format("Error fetching file to json: nesting deeper than {} levels", kMaxJsonDepth));
  }
  return value;
}

std::string dumpJsonText(const json& value) { return value.dump(4, ' ', false, json::error_handler_t::strict); }

namespace {

Result<void> writeThroughTempFile(const fs::path& path, const json& value, bool replace) {
  using R = Result<void>;
  const fs::path target = replace ? writeTarget(path) : path;
  if (target.filename().empty()) return R::failure(kInvalidStream);
  std::error_code ec;
  if (fs::is_directory(target, ec)) return R::failure(kInvalidStream);

  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string tempName = (folder / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
  const int fd = ::mkstemp(tempName.data());
  if (fd < 0) return R::failure(kInvalidStream);

  // Keep the permissions of a file being replaced; a new file gets the usual rw-r--r--.
  struct stat existing {};
  const mode_t mode = (::stat(target.c_str(), &existing) == 0) ? (existing.st_mode & 07777) : 0644;
  ::fchmod(fd, mode);

  auto discard = [&] {
    ::close(fd);
    ::unlink(tempName.c_str());
  };

  std::string text;
  try {
    text = dumpJsonText(value);
  } catch (const std::exception& e) {
    spdlog::error("[Config] Exception thrown while saving to {}: {}", path.string(), e.what());
    discard();
    return R::failure(kDumpError);
  }
  if (!writeAll(fd, text) || ::fsync(fd) != 0) {
    const int err = errno;
    spdlog::error("[Config] Exception thrown while saving to {}: {}", path.string(), std::strerror(err));
    discard();
    return R::failure(kDumpError);
  }
  if (::close(fd) != 0) {
    const int err = errno;
    spdlog::error("[Config] Exception thrown while saving to {}: {}", path.string(), std::strerror(err));
    ::unlink(tempName.c_str());
    return R::failure(kDumpError);
  }
  if (replace) {
    if (::rename(tempName.c_str(), target.c_str()) != 0) {
      ::unlink(tempName.c_str());
      return R::failure(kInvalidStream);
    }
  } else {
    // link() refuses an existing target atomically, unlike rename().
    const int linked = ::link(tempName.c_str(), target.c_str());
    const int err = errno;
    ::unlink(tempName.c_str());
    if (linked != 0) return R::failure(err == EEXIST ? "File already exists" : kInvalidStream);
  }
  // Make the rename itself durable; a failure here leaves a complete file either way.
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return {};
}

}  // namespace

Result<void> writeJsonFile(const fs::path& path, const json& value) { return writeThroughTempFile(path, value, true); }

Result<void> writeNewJsonFile(const fs::path& path, const json& value) {
  return writeThroughTempFile(path, value, false);
}

}  // namespace aerovant
