/*
 * Starts the built program as a child process with posix_spawn, sends its standard output and
 * error into files under a .capture folder in the working folder, and waits for it to end. It then
 * reads both files back with slurp and returns them with the exit code in a ProcessResult.
 */
#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace aerovant::testing {

struct ProcessResult {
  // Stays -1 until set. After the run it holds the program's own exit code, or 128 plus the signal
  // number when a signal ended it.
  int exitCode{-1};
  std::string out;
  std::string err;
};

// Reads the whole file as bytes, with no newline translation.
inline std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// Runs the built program with the given arguments in the given working folder, without a display;
// no shell involved.
inline ProcessResult runProgram(const std::vector<std::string>& arguments, const std::filesystem::path& workingDir) {
  // The capture folder is removed after reading, so tests that look at the working folder see only
  // what the program wrote.
  const std::filesystem::path capture = workingDir / ".capture";
  std::filesystem::create_directories(capture);
  const std::string outPath = (capture / "out").string();
  const std::string errPath = (capture / "err").string();

  // argv points into storage's strings, so storage must outlive posix_spawn and must not grow once
  // the pointers are taken.
  std::vector<std::string> storage{AEROVANT_EXECUTABLE};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : storage) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptors 1 and 2 are opened in the child before exec; O_TRUNC empties any earlier capture.
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
  // No display for the program: these runs never open a window.
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    if (text.rfind("DISPLAY=", 0) != 0 && text.rfind("WAYLAND_DISPLAY=", 0) != 0) environment.push_back(text);
  }
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn, unlike posix_spawnp, uses argv[0] as a path and never searches PATH.
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // A nonzero return is an error number: no child exists, so nothing is waited for or read.
  if (spawned != 0) throw std::runtime_error("cannot start the program");
  int status = 0;
  waitpid(pid, &status, 0);

  ProcessResult result;
  // For example, a run ended by SIGKILL (9) reports 137.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = slurp(outPath);
  result.err = slurp(errPath);
  std::filesystem::remove_all(capture);
  return result;
}

}  // namespace aerovant::testing
