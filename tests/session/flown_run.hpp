#pragma once

// A short mission flown by the real program without a window, in a working root of its own, and
// the damage that crashes, full disks and copies taken mid-run do to such a run's recordings.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/e2e_support.hpp"
#include "config/workspace_catalogue.hpp"

namespace aerovant::testing {

namespace fs = std::filesystem;

// One waypoint half a metre up, then home: about 1.6 simulated seconds, ended by its own rule.
struct FlownRun {
  explicit FlownRun(const nlohmann::json& config = e2e::oneWaypointConfig()) : root(config) {
    const e2e::ProcessOutcome outcome = e2e::runProgramOn(root.path());
    if (!outcome.endedByItself || outcome.exitCode != 0) {
      throw std::runtime_error("the headless run failed: " + outcome.err);
    }
    const std::vector<RunMetadata> runs = scanRunCatalogue(root.runs());
    if (runs.size() != 1 || !runs[0].summary) throw std::runtime_error("the headless run left no summary");
    run = runs[0];
  }

  fs::path file(const std::string& name) const { return run.path / name; }

  e2e::WorkingRoot root;
  RunMetadata run;
};

// The data lines of a recording, without their line ends.
inline std::vector<std::string> dataLines(const fs::path& file) {
  std::vector<std::string> lines = e2e::splitLines(e2e::readFile(file));
  if (!lines.empty()) lines.erase(lines.begin());
  return lines;
}

// Keeps the header and every line stamped before `atUs`, then the first half of the next line
// without its line end, as a write cut off there leaves the file. Returns the last whole line.
inline std::string cutMidLine(const fs::path& file, std::int64_t atUs) {
  const std::vector<std::string> lines = e2e::splitLines(e2e::readFile(file));
  std::string text = lines.at(0) + "\n";
  std::string lastWhole;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (std::stoll(lines[i]) >= atUs) {
      text += lines[i].substr(0, lines[i].size() / 2);
      e2e::writeFile(file, text);
      return lastWhole;
    }
    text += lines[i] + "\n";
    lastWhole = lines[i];
  }
  throw std::runtime_error("no line at or after the cut in " + file.string());
}

inline void keepHeaderOnly(const fs::path& file) {
  e2e::writeFile(file, e2e::splitLines(e2e::readFile(file)).at(0) + "\n");
}

inline void fillWithRandomBytes(const fs::path& file, std::size_t bytes, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::string text(bytes, '\0');
  for (char& c : text) c = static_cast<char>(rng() & 0xFF);
  e2e::writeFile(file, text);
}

// A recording as long as a run can be, without the disk to hold it: a named pipe in place of the
// file, fed with the file's header and then copies of one data line stamped 1 µs apart, until the
// reader closes it or `limit` has passed.
class EndlessRecording {
 public:
  EndlessRecording(const fs::path& file, std::chrono::seconds limit) : limit_(limit) {
    const std::vector<std::string> lines = e2e::splitLines(e2e::readFile(file));
    header_ = lines.at(0) + "\n";
    const std::string& line = lines.at(lines.size() / 2);
    rest_ = line.substr(line.find(','));
    fs::remove(file);
    if (::mkfifo(file.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed for " + file.string());
    std::signal(SIGPIPE, SIG_IGN);  // the reader closing the pipe ends the writing, not the test
    writer_ = std::thread([this, file] { feed(file); });
  }
  ~EndlessRecording() {
    stop_ = true;
    writer_.join();
  }
  EndlessRecording(const EndlessRecording&) = delete;
  EndlessRecording& operator=(const EndlessRecording&) = delete;

  std::uint64_t bytesWritten() const { return written_; }

 private:
  void feed(const fs::path& file) {
    const auto end = std::chrono::steady_clock::now() + limit_;
    const auto late = [&] { return stop_ || std::chrono::steady_clock::now() > end; };
    int fd = -1;
    // Without a reader yet the pipe cannot be opened for writing; try again until one comes.
    while (fd < 0 && !late()) {
      fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (fd < 0) return;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::string block = header_;
    std::int64_t stamp = 0;
    while (!late()) {
      while (block.size() < (1u << 16)) block += std::to_string(stamp++) + rest_ + "\n";
      const ssize_t sent = ::write(fd, block.data(), block.size());
      if (sent < 0) break;  // the reader has gone
      written_ += static_cast<std::uint64_t>(sent);
      block.erase(0, static_cast<std::size_t>(sent));
    }
    ::close(fd);
  }

  std::chrono::seconds limit_;
  std::string header_;
  std::string rest_;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> written_{0};
  std::thread writer_;
};

}  // namespace aerovant::testing
