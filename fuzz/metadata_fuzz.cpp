// Feeds arbitrary bytes, as a file on disk, to the metadata and summary readers. They must not
// throw or crash; a repaired identifier must be stable on the next read.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <spdlog/spdlog.h>

#include "config/metadata.hpp"
#include "config/workspace_catalogue.hpp"

namespace {

std::filesystem::path scratchFolder() {
  // tmpfs when there is one: the readers' write-back syncs to disk, which is slow on a real disk.
  std::error_code ec;
  const auto base = std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                                   : std::filesystem::temp_directory_path();
  std::string tmpl = (base / "aerovant-metadata-fuzz-XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
  return tmpl;
}

void put(const std::filesystem::path& file, const uint8_t* data, size_t size) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::string contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Cleanup {
  std::filesystem::path folder;
  ~Cleanup() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Cleanup scratch{[] {
    spdlog::set_level(spdlog::level::off);
    return scratchFolder();
  }()};
  const auto mission = scratch.folder / "mission.json";
  const auto configUsed = scratch.folder / "config_used.json";
  const auto summary = scratch.folder / "summary.json";

  put(mission, data, size);
  const std::string original(reinterpret_cast<const char*>(data), size);
  if (auto first = aerovant::readMissionMetadata(mission)) {
    const std::string afterFirst = contents(mission);
    auto second = aerovant::readMissionMetadata(mission);
    if (!second) std::abort();
    // A repaired file is written once; after that it reads back to the same id and stays as it is.
    if (afterFirst != original) {
      if (second.value().mission_id != first.value().mission_id || contents(mission) != afterFirst) std::abort();
    }
  } else if (contents(mission) != original) {
    std::abort();  // a file that does not read is never rewritten
  }

  put(configUsed, data, size);
  if (auto first = aerovant::readRunMetadata(configUsed)) {
    if (first.value().path != scratch.folder) std::abort();
    (void)aerovant::readRunMetadata(configUsed);
  }

  put(summary, data, size);
  if (auto read = aerovant::readRunSummaryFile(summary); read && read.value() && !read.value()->complete) std::abort();
  return 0;
}
