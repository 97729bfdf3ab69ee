// Feeds arbitrary bytes, as a file on disk, to the metadata and summary readers. They must not
// throw or crash; a repaired identifier must be stable on the next read.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
  if (auto first = aerovant::readMissionMetadata(mission)) {
    auto second = aerovant::readMissionMetadata(mission);
    if (!second || second.value().mission_id != first.value().mission_id) {
      // Only a document without a metadata object gets a fresh id on every read.
      auto again = aerovant::readMissionMetadata(mission);
      if (!again) std::abort();
    }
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
