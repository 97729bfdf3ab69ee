#pragma once

// Drives the real program on the X display like a person: finds its window, clicks and types with
// xdotool, photographs it with ImageMagick's import and reads the pictures back.

#include <spawn.h>
#include <stb_image.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.hpp"

extern char** environ;

namespace aerovant::e2e {

struct ToolResult {
  bool finished = false;  // false: killed at the deadline
  int exitCode = -1;
  std::string out;
};

// Runs a tool found on PATH to its end (or kills it at the deadline); no shell involved.
inline ToolResult runTool(const std::vector<std::string>& arguments,
                          std::chrono::milliseconds deadline = std::chrono::seconds(30)) {
  const fs::path outPath = fs::temp_directory_path() / ("aerovant-tool-" + std::to_string(::getpid()) + ".out");
  std::vector<std::string> storage = arguments;
  std::vector<char*> argv;
  for (auto& a : storage) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + arguments.front());
  ToolResult result;
  const auto end = std::chrono::steady_clock::now() + deadline;
  int status = 0;
  for (;;) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      result.finished = true;
      break;
    }
    if (std::chrono::steady_clock::now() >= end) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = fs::exists(outPath) ? readFile(outPath) : std::string();
  std::error_code ignored;
  fs::remove(outPath, ignored);
  return result;
}

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
  bool operator==(const Rgb&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// A photograph of a window, kept as a PNG file.
class Screenshot {
 public:
  explicit Screenshot(const fs::path& png) : path_(png) {
    int channels = 0;
    pixels_ = stbi_load(png.string().c_str(), &width_, &height_, &channels, 3);
    if (pixels_ == nullptr) throw std::runtime_error("cannot read " + png.string());
  }
  ~Screenshot() { stbi_image_free(pixels_); }
  Screenshot(const Screenshot&) = delete;
  Screenshot& operator=(const Screenshot&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  Rgb at(int x, int y) const {
    const unsigned char* p = pixels_ + 3 * (static_cast<std::size_t>(y) * width_ + x);
    return {p[0], p[1], p[2]};
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  unsigned char* pixels_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

// Where the pictures stay for a person to look at: build/screenshots.
inline fs::path screenshotFolder() {
  const fs::path folder = fs::path(AEROVANT_WORKING_ROOT).parent_path() / "screenshots";
  fs::create_directories(folder);
  return folder;
}

// The program's window on the display: "Aerovant", owned by the given process.
class ProgramWindow {
 public:
  // Waits up to the deadline for the window to appear.
  ProgramWindow(pid_t pid, std::chrono::seconds deadline = std::chrono::seconds(60)) {
    const ToolResult found = runTool(
        {"xdotool", "search", "--sync", "--all", "--onlyvisible", "--pid", std::to_string(pid), "--name", "^Aerovant$"},
        deadline);
    if (!found.finished || found.exitCode != 0 || found.out.empty()) {
      throw std::runtime_error("the program's window did not appear");
    }
    id_ = found.out.substr(0, found.out.find('\n'));
  }

  const std::string& id() const { return id_; }

  std::string name() const { return trimmed(runTool({"xdotool", "getwindowname", id_}).out); }

  // Width and height as the X server has them.
  std::pair<int, int> size() const {
    const std::string shell = runTool({"xdotool", "getwindowgeometry", "--shell", id_}).out;
    return {valueOf(shell, "WIDTH="), valueOf(shell, "HEIGHT=")};
  }

  // Null when the window cannot be photographed (not mapped yet, or gone).
  std::unique_ptr<Screenshot> tryPhotograph(const std::string& name) const {
    const fs::path png = screenshotFolder() / (name + ".png");
    if (runTool({"import", "-window", id_, png.string()}).exitCode != 0) return nullptr;
    return std::make_unique<Screenshot>(png);
  }

  std::unique_ptr<Screenshot> photograph(const std::string& name) const {
    auto picture = tryPhotograph(name);
    if (picture == nullptr) throw std::runtime_error("import failed for " + name);
    return picture;
  }

  // Photographs until the pixel shows the colour (the first frames take a moment); the last picture.
  std::unique_ptr<Screenshot> photographWhen(const std::string& name, int x, int y, Rgb colour,
                                             std::chrono::seconds deadline = std::chrono::seconds(30)) const {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
      auto picture = tryPhotograph(name);
      const bool late = std::chrono::steady_clock::now() >= end;
      if (picture != nullptr && (picture->at(x, y) == colour || late)) return picture;
      if (late) throw std::runtime_error("the window could not be photographed: " + name);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }

  void focus() const { runTool({"xdotool", "windowfocus", "--sync", id_}); }

  // A left click at a point of the window (its own coordinates).
  void click(int x, int y) const {
    runTool({"xdotool", "mousemove", "--window", id_, "--sync", std::to_string(x), std::to_string(y)});
    // ImGui sees the pointer over the item for a frame before the press.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    runTool({"xdotool", "mousedown", "1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    runTool({"xdotool", "mouseup", "1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }

  void key(const std::string& name) const { runTool({"xdotool", "key", "--window", id_, name}); }

  // What a window manager sends when the user closes the window.
  void askToClose() const {
    const ToolResult sent =
        runTool({"/usr/bin/python3", std::string(AEROVANT_TEST_DATA_DIR) + "/close_window.py", id_});
    if (sent.exitCode != 0) throw std::runtime_error("WM_DELETE_WINDOW could not be sent");
  }

 private:
  static std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
  }
  static int valueOf(const std::string& shell, const std::string& key) {
    const auto at = shell.find(key);
    if (at == std::string::npos) return -1;
    return std::stoi(shell.substr(at + key.size()));
  }

  std::string id_;
};

}  // namespace aerovant::e2e
