#pragma once

// Drives the real program on the X display like a person: finds its window, clicks and types with
// xdotool, photographs it with ImageMagick's import and reads the pictures back.

#include <spawn.h>
#include <stb_image.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <optional>
#include <ostream>
#include <sstream>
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

// ImGui's menu bar background (0.14, 0.14, 0.14) in bytes, drawn from the first frame on.
inline constexpr Rgb kMenuBar{36, 36, 36};

inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// A photograph of a window, kept as a PNG file.
class Screenshot {
 public:
  explicit Screenshot(const fs::path& png) : path_(png) {
    // Read on a thread of its own, told not to flip: inside a test process the texture loader has
    // set stb's flag for every thread to flip (pictures read upside down), and a flag set for this
    // thread alone ends with it.
    std::thread([&] {
      stbi_set_flip_vertically_on_load_thread(0);
      int channels = 0;
      pixels_ = stbi_load(png.string().c_str(), &width_, &height_, &channels, 3);
    }).join();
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

// A part of a window, in the window's own pixels.
struct Region {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int centreX() const { return x + width / 2; }
  int centreY() const { return y + height / 2; }
  bool contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

inline std::ostream& operator<<(std::ostream& out, const Region& r) {
  return out << "(" << r.x << ", " << r.y << " " << r.width << "x" << r.height << ")";
}

// The share of a place's pixels that differ between two pictures of it by more than a faint
// flicker (the place is cut to the pictures).
inline double changedShare(const Screenshot& a, const Screenshot& b, const Region& place) {
  const int left = std::max(place.x, 0);
  const int top = std::max(place.y, 0);
  const int right = std::min({place.x + place.width, a.width(), b.width()});
  const int bottom = std::min({place.y + place.height, a.height(), b.height()});
  int changed = 0;
  int all = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      const Rgb p = a.at(x, y);
      const Rgb q = b.at(x, y);
      changed += std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)}) > 12 ? 1 : 0;
      ++all;
    }
  }
  return all == 0 ? 0.0 : static_cast<double>(changed) / all;
}

// The program's window on the display: "Aerovant", owned by the given process.
class ProgramWindow {
 public:
  // Waits up to the deadline for the window to appear.
  ProgramWindow(pid_t pid, std::chrono::seconds deadline = std::chrono::seconds(60)) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + deadline;
    // xdotool walks every window on the display and gives up with an X error when a window of
    // another test closes under it: the search is then started again.
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
      if (left <= std::chrono::milliseconds(0)) throw std::runtime_error("the program's window did not appear");
      const ToolResult found = runTool(
          {"xdotool", "search", "--sync", "--all", "--onlyvisible", "--pid", std::to_string(pid), "--name", "^Aerovant$"},
          left);
      if (found.finished && found.exitCode == 0 && !found.out.empty()) {
        id_ = found.out.substr(0, found.out.find('\n'));
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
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
    // The fastest compression: the default one took seconds a picture on a busy machine.
    if (runTool({"import", "-window", id_, "-quality", "10", png.string()}).exitCode != 0) return nullptr;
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

  // Moves the pointer to a point of the window (its own coordinates) and waits until it is there.
  // xdotool's wait is for a motion: a pointer already at the point is first moved a pixel aside,
  // or the wait would last until xdotool gives up.
  void pointAt(int x, int y) const {
    runTool({"xdotool", "mousemove", "--window", id_, std::to_string(x + 1), std::to_string(y)});
    runTool({"xdotool", "mousemove", "--window", id_, "--sync", std::to_string(x), std::to_string(y)});
  }

  // A left click on a place of the window (its own coordinates), given as a person gives it: once
  // the program shows its pointer there. ImGui draws the item under its pointer in the hovered
  // colour, so the place, photographed with the pointer aside and then on it, must change. A place
  // that does not is pointed at again, each time said and counted (the click was never given); the
  // third time fails the test (the item cannot be reached: covered, or not drawn there). The press
  // and release then reach ImGui: its 1.86 backend reads the pointer's place in every frame and keeps
  // a press for the next frame however short. A click is never given twice. The pointer stays on
  // the place: wait for the click's effect before the next click.
  void click(const Region& place, const std::string& what) const {
    constexpr int kPointings = 3;
    const Region around{place.x - 3, place.y - 2, place.width + 6, place.height + 4};
    for (int pointing = 1;; ++pointing) {
      // Aside: the right end of the menu bar, where nothing is drawn.
      pointAt(size().first - 12, 8);
      const auto aside = photograph("click-aside");
      pointAt(place.centreX(), place.centreY());
      if (showsChange(*aside, around, std::chrono::seconds(20))) break;
      if (pointing == kPointings) {
        std::ostringstream said;
        said << "the program never showed the pointer on " << what << " " << place << ": see "
             << (screenshotFolder() / "click-on.png").string();
        throw std::runtime_error(said.str());
      }
      ++pointingsRepeated_;
      std::cout << "[clicks] the pointer on " << what << " did not show; pointed again\n";
    }
    press(what);
  }

  // A left click on a text field: ImGui draws one alike hovered or not, so the click is given once
  // the pointer rests there (the backend reads the pointer's place as it takes the press).
  void clickTextField(const Region& place, const std::string& what) const {
    pointAt(place.centreX(), place.centreY());
    press(what);
  }

  // A left click at a point of the window: on the few pixels around it.
  void click(int x, int y) const {
    click(Region{x - 6, y - 4, 12, 8}, "(" + std::to_string(x) + ", " + std::to_string(y) + ")");
  }

  int clicksGiven() const { return clicksGiven_; }
  // Pointings given again because the program did not show the pointer on the place.
  int pointingsRepeated() const { return pointingsRepeated_; }
  // What the last click was given on (empty before the first).
  const std::string& lastClick() const { return lastClick_; }

  void key(const std::string& name) const { runTool({"xdotool", "key", "--window", id_, name}); }

  // A chord such as ctrl+a held for a few frames: this ImGui reads key states once a frame, so a
  // press and release between two frames would go unseen.
  void holdChord(const std::string& modifier, const std::string& name) const {
    runTool({"xdotool", "keydown", "--window", id_, modifier});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    runTool({"xdotool", "keydown", "--window", id_, name});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    runTool({"xdotool", "keyup", "--window", id_, name});
    runTool({"xdotool", "keyup", "--window", id_, modifier});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }

  // Types text as characters, one every 120 ms.
  void type(const std::string& text) const {
    runTool({"xdotool", "type", "--window", id_, "--delay", "120", text});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }

  // Turns the mouse wheel towards the user (content moves up) with the pointer at a point.
  void scrollDown(int x, int y, int notches) const {
    pointAt(x, y);
    runTool({"xdotool", "click", "--repeat", std::to_string(notches), "--delay", "150", "5"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }

  // Turns the mouse wheel away from the user (content moves down) with the pointer at a point.
  void scrollUp(int x, int y, int notches) const {
    pointAt(x, y);
    runTool({"xdotool", "click", "--repeat", std::to_string(notches), "--delay", "150", "4"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }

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

  void press(const std::string& what) const {
    runTool({"xdotool", "mousedown", "1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    runTool({"xdotool", "mouseup", "1"});
    ++clicksGiven_;
    lastClick_ = what;
  }

  // Photographs until a quarter of the place looks different from the picture, or the time is up.
  bool showsChange(const Screenshot& before, const Region& place, std::chrono::seconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    do {
      const auto now = tryPhotograph("click-on");
      if (now != nullptr && changedShare(before, *now, place) >= 0.25) return true;
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }

  std::string id_;
  mutable int clicksGiven_ = 0;
  mutable int pointingsRepeated_ = 0;
  mutable std::string lastClick_;
};

// A word read off a picture with its place in the window.
struct Word {
  std::string text;
  Region box;
  int line = 0;  // words of one printed line share this number
};

// Reads a picture the way a person does: tesseract over a cut of it, enlarged and turned dark on
// light (the program draws light text on dark panels). Words come back in reading order.
class ScreenText {
 public:
  ScreenText(const Screenshot& picture, Region region) {
    constexpr int kScale = 2;
    const fs::path cut = picture.path().parent_path() / ("." + picture.path().stem().string() + "-read.png");
    const std::string crop = std::to_string(region.width) + "x" + std::to_string(region.height) + "+" +
                             std::to_string(region.x) + "+" + std::to_string(region.y);
    const ToolResult cutDone = runTool({"convert", picture.path().string(), "-crop", crop, "+repage", "-resize",
                                        std::to_string(100 * kScale) + "%", "-colorspace", "gray", "-negate",
                                        cut.string()});
    if (cutDone.exitCode != 0) throw std::runtime_error("convert failed on " + picture.path().string());
    // One reader thread: the program and its renderer keep the cores (more threads made each read
    // slower on a busy machine).
    const ToolResult read = runTool({"env", "OMP_THREAD_LIMIT=1", "tesseract", cut.string(), "stdout", "--psm", "11",
                                     "--dpi", "150", "tsv"},
                                    std::chrono::seconds(60));
    std::error_code ignored;
    fs::remove(cut, ignored);
    if (read.exitCode != 0) throw std::runtime_error("tesseract failed on " + picture.path().string());
    // Columns: level page block par line word left top width height conf text.
    for (const std::string& row : splitLines(read.out)) {
      std::vector<std::string> f;
      std::size_t start = 0;
      for (std::size_t tab = row.find('\t'); tab != std::string::npos; tab = row.find('\t', start)) {
        f.push_back(row.substr(start, tab - start));
        start = tab + 1;
      }
      f.push_back(row.substr(start));
      if (f.size() < 12 || f[0] != "5" || f[11].find_first_not_of(' ') == std::string::npos) continue;
      Word word;
      word.text = f[11];
      word.box = {region.x + std::stoi(f[6]) / kScale, region.y + std::stoi(f[7]) / kScale,
                  std::stoi(f[8]) / kScale, std::stoi(f[9]) / kScale};
      word.line = std::stoi(f[2]) * 10000 + std::stoi(f[3]) * 100 + std::stoi(f[4]);
      words_.push_back(word);
    }
  }

  const std::vector<Word>& words() const { return words_; }

  // Everything read, one printed line a line.
  std::string all() const {
    std::string text;
    for (std::size_t i = 0; i < words_.size(); ++i) {
      if (i > 0) text += words_[i].line == words_[i - 1].line ? " " : "\n";
      text += words_[i].text;
    }
    return text;
  }

  // How the words read are matched with a phrase's.
  enum class Match {
    Exact,
    // Letters of either case, marks read around the word dropped ("view" or "(File)" for View or
    // File, read so on a loaded machine): for names whose place is wanted, such as the menu bar's.
    Lenient,
  };

  // The place of a phrase (words in a row on one line), or nothing when it is not on the picture.
  std::optional<Region> find(const std::string& phrase, Match match = Match::Exact) const {
    std::vector<std::string> wanted;
    std::istringstream in(phrase);
    for (std::string w; in >> w;) wanted.push_back(w);
    if (wanted.empty()) return std::nullopt;
    for (std::size_t i = 0; i + wanted.size() <= words_.size(); ++i) {
      bool found = true;
      for (std::size_t k = 0; k < wanted.size() && found; ++k) {
        const std::string& read = words_[i + k].text;
        found = words_[i + k].line == words_[i].line &&
                (match == Match::Exact ? sameWord(read, wanted[k]) : alike(read, wanted[k]));
      }
      if (!found) continue;
      const Region& first = words_[i].box;
      const Region& last = words_[i + wanted.size() - 1].box;
      const int top = std::min(first.y, last.y);
      return Region{first.x, top, last.x + last.width - first.x, std::max(first.y + first.height, last.y + last.height) - top};
    }
    return std::nullopt;
  }

 private:
  // A text field's caret, drawn right after the last letter typed, is read as a '|' on the word
  // while it blinks on.
  static bool sameWord(const std::string& read, const std::string& wanted) {
    return read == wanted ||
           (read.size() == wanted.size() + 1 && read.back() == '|' && read.compare(0, wanted.size(), wanted) == 0);
  }

  static bool alike(const std::string& read, const std::string& wanted) {
    const auto isMark = [](unsigned char c) { return std::ispunct(c) != 0; };
    const auto first = std::find_if_not(read.begin(), read.end(), isMark);
    const auto last = std::find_if_not(read.rbegin(), std::make_reverse_iterator(first), isMark).base();
    return std::equal(first, last, wanted.begin(), wanted.end(), [](unsigned char a, unsigned char b) {
      return std::tolower(a) == std::tolower(b);
    });
  }

  std::vector<Word> words_;
};

// The camera's height as the window shows it, read off a picture of a window that tall: the panel in
// its bottom left corner writes the camera's position, "Coordinates (XYZ) [m]: (x, y, z)", in the
// same frame as the scene seen from there. Empty when it cannot be read. The cut holds the panel's
// line of text and little of the ground around it, which kept the reader from finding any text.
inline std::string shownEyeHeight(const Screenshot& picture, int windowHeight) {
  const std::string text = ScreenText(picture, Region{0, windowHeight - 32, 240, 30}).all();
  const std::size_t close = text.rfind(')');
  const std::size_t comma = close == std::string::npos ? std::string::npos : text.rfind(',', close);
  if (comma == std::string::npos) return {};
  std::string z = text.substr(comma + 1, close - comma - 1);
  z.erase(0, z.find_first_not_of(' '));
  return z;
}

// Photographs the window and reads a region of it until the phrase shows there, or the time is up
// (frames are slow under a software renderer): whether it showed.
inline bool readUntilShown(const ProgramWindow& window, const std::string& picture, const Region& region,
                           const std::string& phrase, std::chrono::seconds limit = std::chrono::seconds(120)) {
  return waitUntil(
      [&] {
        const auto shot = window.tryPhotograph(picture);
        return shot != nullptr && ScreenText(*shot, region).find(phrase).has_value();
      },
      limit, std::chrono::milliseconds(300));
}

}  // namespace aerovant::e2e
