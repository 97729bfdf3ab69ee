#include "config/json_file.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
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

// Where a write to `path` lands: `path` itself or, through symbolic links, the name they lead to.
// Only a regular file or a name that does not exist yet may be written; anything else (a device, a
// FIFO, a folder, a socket, a loop of links) is refused, so that renaming the new file into place
// never destroys what was there. The flag says whether the name exists but may not be written.
struct WriteTarget {
  fs::path path;
  bool refused = false;
};

WriteTarget writeTarget(const fs::path& path) {
  fs::path current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0) return {current, false};  // nothing there yet (or unreachable)
    if (S_ISREG(st.st_mode)) return {current, false};
    if (!S_ISLNK(st.st_mode)) return {current, true};
    std::error_code ec;
    const fs::path next = fs::read_symlink(current, ec);
    if (ec) return {current, true};
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  return {current, true};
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
    // The whole file must be one document: text after it makes the file as broken as a syntax error.
    value = json::parse(content);
  } catch (const std::exception& e) {
    return R::failure(fmt::format("Error fetching file to json: {}", e.what()));
  }
  if (nestingDepth(value) > kMaxJsonDepth) {
    return R::failure(fmt::format("Error fetching file to json: nesting deeper than {} levels", kMaxJsonDepth));
  }
  return value;
}

std::string dumpJsonText(const json& value) { return value.dump(4, ' ', false, json::error_handler_t::strict); }

namespace detail {

namespace {
int renameNoReplace(const char* from, const char* to) { return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE); }
}  // namespace

NoReplaceCalls& noReplaceCalls() {
  static NoReplaceCalls calls{&::link, &renameNoReplace};
  return calls;
}

}  // namespace detail

namespace {

void logWriteError(const fs::path& path, const std::string& reason) {
  spdlog::error("[Config] Exception thrown while saving to {}: {}", path.string(), reason);
}

bool isUnsupported(int err) { return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == ENOTSUP; }

// Gives the finished temporary file the name `target` unless that name exists. A hard link refuses
// an existing name atomically; a file system without hard links gets a rename that refuses it, and
// one without that either gets the text written into a file created exclusively under the final
// name, synced, and removed again when writing fails. The temporary file is gone afterwards.
Result<void> placeWithoutReplacing(const std::string& temp, const fs::path& target, const std::string& text,
                                   mode_t mode) {
  using R = Result<void>;
  const R exists = R::failure("File already exists");
  const auto& calls = detail::noReplaceCalls();

  const int linked = calls.link(temp.c_str(), target.c_str());
  const int linkErr = errno;
  if (linked == 0 || linkErr == EEXIST) {
    ::unlink(temp.c_str());
    return linked == 0 ? R{} : exists;
  }
  if (calls.renameNoReplace(temp.c_str(), target.c_str()) == 0) return {};
  const int renameErr = errno;
  ::unlink(temp.c_str());
  if (renameErr == EEXIST) return exists;
  if (!isUnsupported(renameErr)) return R::failure(kInvalidStream);

  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return errno == EEXIST ? exists : R::failure(kInvalidStream);
  ::fchmod(fd, mode);
  bool written = writeAll(fd, text) && ::fsync(fd) == 0;
  int err = written ? 0 : errno;
  if (::close(fd) != 0 && written) {
    written = false;
    err = errno;
  }
  if (!written) {
    ::unlink(target.c_str());
    logWriteError(target, std::strerror(err));
    return R::failure(kDumpError);
  }
  return {};
}

Result<void> writeThroughTempFile(const fs::path& path, const json& value, bool replace) {
  using R = Result<void>;
  // A new file is created under the given name itself: an existing link there makes the name taken.
  const WriteTarget where = replace ? writeTarget(path) : WriteTarget{path, false};
  const fs::path& target = where.path;
  if (where.refused) {
    if (target == path) {
      spdlog::error("[Config] Refused to write {}: it is not a regular file", path.string());
    } else {
      spdlog::error("[Config] Refused to write {}: it leads to {}, which is not a regular file", path.string(),
                    target.string());
    }
    return R::failure(kInvalidStream);
  }
  if (target.filename().empty()) return R::failure(kInvalidStream);
  std::error_code ec;
  if (fs::is_directory(target, ec)) return R::failure(kInvalidStream);

  // Serialise first: a document that cannot be written leaves no trace on disk.
  std::string text;
  try {
    text = dumpJsonText(value);
  } catch (const std::exception& e) {
    logWriteError(path, e.what());
    return R::failure(kDumpError);
  }

  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string tempName = (folder / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
  const int fd = ::mkstemp(tempName.data());
  if (fd < 0) return R::failure(kInvalidStream);

  // Keep the permissions of a file being replaced; a new file gets the usual rw-r--r--.
  struct stat existing {};
  const mode_t mode = (replace && ::stat(target.c_str(), &existing) == 0) ? (existing.st_mode & 07777) : 0644;
  ::fchmod(fd, mode);

  if (!writeAll(fd, text) || ::fsync(fd) != 0) {
    logWriteError(path, std::strerror(errno));
    ::close(fd);
    ::unlink(tempName.c_str());
    return R::failure(kDumpError);
  }
  if (::close(fd) != 0) {
    logWriteError(path, std::strerror(errno));
    ::unlink(tempName.c_str());
    return R::failure(kDumpError);
  }
  if (replace) {
    if (::rename(tempName.c_str(), target.c_str()) != 0) {
      ::unlink(tempName.c_str());
      return R::failure(kInvalidStream);
    }
  } else if (auto placed = placeWithoutReplacing(tempName, target, text, mode); !placed) {
    return placed;
  }
  // Make the new name itself durable; a failure here leaves a complete file either way.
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
