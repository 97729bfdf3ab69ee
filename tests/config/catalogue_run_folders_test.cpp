// The folder of a new run: numbered above every listed run, never a number another folder bears,
// never wrapped, and registered on file systems without hard links.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <barrier>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <numeric>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "config/context.hpp"
#include "config/json_file.hpp"
#include "doc_test_support.hpp"

namespace aerovant {
namespace {

namespace fs = std::filesystem;
using testing::readText;
using testing::ScratchDir;
using testing::writeText;

constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
constexpr const char* kNow = "2025-03-04_05-06-07";

struct FoldersRoot {
  ScratchDir dir;
  fs::path path = fs::canonical(dir.path());
};

std::vector<RunMetadata> listedRuns(const std::vector<std::uint64_t>& numbers) {
  std::vector<RunMetadata> runs;
  for (const std::uint64_t n : numbers) {
    RunMetadata run;
    run.run_number = n;
    run.run_id = "run-" + std::to_string(n);
    runs.push_back(run);
  }
  return runs;
}

// The names in a folder, but for the file new runs lock while they take their numbers.
std::set<std::string> names(const fs::path& folder) {
  std::set<std::string> all;
  for (const auto& e : fs::directory_iterator(folder)) all.insert(e.path().filename().string());
  all.erase(kRunNumberLockFile);
  return all;
}

struct NumberCase {
  const char* name;
  std::vector<std::uint64_t> listed;
  std::vector<std::string> foldersPresent;  // each holds a file that must stay
  std::uint64_t expected;
};

TEST(CatalogueRunFolders, NewRunIsNumberedAboveEveryListedRunAndEveryNumberInUse) {
  const std::vector<NumberCase> cases{
      {"no runs", {}, {}, 0},
      {"listed out of order", {3, 9, 7}, {}, 10},
      {"next number in use with another date", {4}, {"run_005_2024-12-31_23-59-59"}, 6},
      {"next name taken at the same moment", {4}, {std::string("run_005_") + kNow}, 6},
      {"next number in use, padded otherwise", {4}, {"run_0005_2024-01-01_00-00-00"}, 6},
      {"several numbers in use", {}, {"run_000_2024-01-01_00-00-00", "run_001_2024-01-01_00-00-00"}, 2},
      {"a name outside the pattern takes no number", {4}, {"run_005_old", "run_005_2024-01-01_00-00-00_x"}, 5},
      {"largest number left", {kLargest - 1}, {}, kLargest},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.name);
    FoldersRoot root;
    for (const auto& folder : c.foldersPresent) writeText(root.path / "runs" / folder / "mine.txt", folder);
    Context ctx(root.path);
    const std::set<std::string> before = names(ctx.runsPath);

    const auto made = ctx.createNewRunFolder(listedRuns(c.listed), kNow);
    ASSERT_TRUE(made.ok()) << made.error();
    EXPECT_EQ(made.value().number, c.expected);
    EXPECT_EQ(made.value().path, ctx.runsPath / runFolderName(c.expected, kNow));
    EXPECT_TRUE(fs::is_directory(made.value().path));
    EXPECT_TRUE(fs::is_empty(made.value().path));
    std::set<std::string> after = names(ctx.runsPath);
    after.erase(made.value().path.filename().string());
    EXPECT_EQ(after, before);
    for (const auto& folder : c.foldersPresent) {
      EXPECT_EQ(names(root.path / "runs" / folder), std::set<std::string>{"mine.txt"});
      EXPECT_EQ(readText(root.path / "runs" / folder / "mine.txt"), folder);
    }
  }
}

TEST(CatalogueRunFolders, NumbersAreNeverWrappedToZero) {
  struct Case {
    const char* name;
    std::uint64_t listed;
    const char* taken;  // a folder already there, or null
    const char* reason;
  };
  const std::string largestName = runFolderName(kLargest, kNow);
  const std::vector<Case> cases{
      {"largest number listed", kLargest, nullptr,
       "no run number is left: a listed run already has the largest one (18446744073709551615)"},
      {"largest number in use", kLargest - 1, largestName.c_str(),
       "every number from 18446744073709551615 up is taken"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FoldersRoot root;
    if (c.taken != nullptr) fs::create_directories(root.path / "runs" / c.taken);
    Context ctx(root.path);
    const std::set<std::string> before = names(ctx.runsPath);
    const auto made = ctx.createNewRunFolder(listedRuns({c.listed}), kNow);
    ASSERT_FALSE(made.ok()) << made.value().path;
    EXPECT_EQ(made.error(), "Cannot number a new run in " + ctx.runsPath.string() + ": " + c.reason);
    EXPECT_EQ(names(ctx.runsPath), before);
  }
}

// Starts that listed the same runs and reach for their folders at the same moment, as several
// programs started at once on one root do.
TEST(CatalogueRunFolders, SimultaneousStartsEachGetTheirOwnNumber) {
  constexpr std::size_t kStarts = 8;
  FoldersRoot root;
  std::vector<std::unique_ptr<Context>> contexts;
  for (std::size_t i = 0; i < kStarts; ++i) contexts.push_back(std::make_unique<Context>(root.path));
  const std::vector<RunMetadata> listed = listedRuns({});

  std::vector<std::string> outcomes(kStarts);
  std::vector<std::uint64_t> numbers(kStarts, kLargest);
  std::barrier start(static_cast<std::ptrdiff_t>(kStarts));
  {
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < kStarts; ++i) {
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        const auto made = contexts[i]->createNewRunFolder(listed, kNow);
        if (made.ok()) {
          numbers[i] = made.value().number;
        } else {
          outcomes[i] = made.error();
        }
      });
    }
  }
  for (std::size_t i = 0; i < kStarts; ++i) EXPECT_EQ(outcomes[i], "") << "start " << i;
  EXPECT_EQ(std::set<std::uint64_t>(numbers.begin(), numbers.end()),
            (std::set<std::uint64_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(names(root.path / "runs").size(), kStarts);
}

// Starts a second or more apart name their folders differently, so the folder's name alone cannot
// keep two of them from one number: rounds of starts at the same moment, each with a time of its
// own, on one root. Two of them used to take one number now and then, more often on a busy machine.
TEST(CatalogueRunFolders, SimultaneousStartsOfDifferentSecondsEachGetTheirOwnNumber) {
  constexpr std::size_t kStarts = 8;
  constexpr std::size_t kRounds = 40;
  FoldersRoot root;
  std::vector<std::unique_ptr<Context>> contexts;
  for (std::size_t i = 0; i < kStarts; ++i) contexts.push_back(std::make_unique<Context>(root.path));
  const std::vector<RunMetadata> listed = listedRuns({});

  std::vector<std::uint64_t> numbers;
  for (std::size_t round = 0; round < kRounds; ++round) {
    std::vector<std::uint64_t> taken(kStarts, kLargest);
    std::barrier start(static_cast<std::ptrdiff_t>(kStarts));
    {
      std::vector<std::jthread> threads;
      for (std::size_t i = 0; i < kStarts; ++i) {
        threads.emplace_back([&, i] {
          const std::string dateTime = fmt::format("2026-12-16_10-{:02}-{:02}", round, i);
          start.arrive_and_wait();
          const auto made = contexts[i]->createNewRunFolder(listed, dateTime);
          if (made.ok()) taken[i] = made.value().number;
        });
      }
    }
    numbers.insert(numbers.end(), taken.begin(), taken.end());
  }
  std::sort(numbers.begin(), numbers.end());
  std::vector<std::uint64_t> expected(kStarts * kRounds);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(numbers, expected);
  EXPECT_EQ(names(root.path / "runs").size(), kStarts * kRounds);
}

int linkAlwaysRefused(const char*, const char*) {
  errno = EPERM;
  return -1;
}

// A root on a file system without hard links still registers its runs.
TEST(CatalogueRunFolders, RunIsRegisteredWithoutHardLinks) {
  FoldersRoot root;
  Context ctx(root.path);
  const detail::NoReplaceCalls saved = detail::noReplaceCalls();
  detail::noReplaceCalls().link = &linkAlwaysRefused;

  const auto made = ctx.createNewRunFolder(ctx.getRuns(), kNow);
  ASSERT_TRUE(made.ok()) << made.error();
  RunMetadata run;
  run.path = made.value().path;
  run.run_number = made.value().number;
  run.run_id = "r-0";
  run.mission_name = "m";
  ctx.config.setMetadata(run);
  ctx.config.commit();
  const bool registered = ctx.saveUsedConfig(run);
  detail::noReplaceCalls() = saved;

  ASSERT_TRUE(registered);
  EXPECT_EQ(ctx.currentRunPath, run.path);
  ASSERT_EQ(ctx.getRuns().size(), 1u);
  const auto reread = readRunMetadata(run.path / "config_used.json");
  ASSERT_TRUE(reread.ok()) << reread.error();
  EXPECT_EQ(reread.value().run_id, "r-0");
  EXPECT_EQ(names(run.path), std::set<std::string>{"config_used.json"});
}

// Another program holding the lock file (as an earlier start on this root does while it takes its
// number) keeps a new run from taking its number until it lets go. The lock is on a file opened for
// writing, which is what NFS needs to lock at all.
TEST(CatalogueRunFolders, ANewRunWaitsForTheRunNumberLockFile) {
  FoldersRoot root;
  Context ctx(root.path);
  const fs::path lockFile = root.path / "runs" / kRunNumberLockFile;
  const int held = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  ASSERT_GE(held, 0) << std::strerror(errno);
  ASSERT_EQ(::flock(held, LOCK_EX), 0) << std::strerror(errno);

  std::atomic<bool> made{false};
  std::jthread start([&] { made = ctx.createNewRunFolder(listedRuns({}), kNow).ok(); });
  // However slow the machine, a start that waits for the lock has made nothing while it is held.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(made.load()) << "the run took its number while another program held the lock";
  EXPECT_EQ(names(root.path / "runs"), std::set<std::string>{});

  ::close(held);
  start.join();
  EXPECT_TRUE(made.load());
  EXPECT_EQ(names(root.path / "runs"), std::set<std::string>{runFolderName(0, kNow)});
}

// The lock file takes its creator's permissions: another user sharing the root can only read it, and
// a start of theirs still waits for the lock rather than numbering its run without it. The start runs
// in a child process as that other user (nobody, where the test runs as root).
TEST(CatalogueRunFolders, AnotherUserWhoCanOnlyReadTheLockFileStillWaitsForTheLock) {
  FoldersRoot root;
  Context ctx(root.path);
  const fs::path runs = root.path / "runs";
  const fs::path lockFile = runs / kRunNumberLockFile;
  const int held = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(held, 0) << std::strerror(errno);
  ASSERT_EQ(::flock(held, LOCK_EX), 0) << std::strerror(errno);
  const bool asRoot = ::geteuid() == 0;
  // Read-only to the other user: as root the owner's write bit does not apply to nobody.
  ASSERT_EQ(::fchmod(held, asRoot ? 0644 : 0444), 0) << std::strerror(errno);
  ASSERT_EQ(::chmod(root.path.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(runs.c_str(), 0777), 0);

  enum Outcome { kMadeWithTheLock = 0, kMadeWithoutTheLock = 1, kNotMade = 2, kCannotChangeUser = 3 };
  const pid_t child = ::fork();
  ASSERT_GE(child, 0) << std::strerror(errno);
  if (child == 0) {
    ::close(held);
    if (asRoot && (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)) {
      ::_exit(kCannotChangeUser);
    }
    testing::LogText log;
    const auto made = ctx.createNewRunFolder(listedRuns({}), kNow);
    if (!made.ok()) ::_exit(kNotMade);
    ::_exit(log.count("Cannot lock") == 0 ? kMadeWithTheLock : kMadeWithoutTheLock);
  }
  // However slow the machine, a start that waits for the lock has made nothing while it is held.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(names(runs), std::set<std::string>{}) << "the other user's run took its number while the lock was held";
  ::close(held);

  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child) << std::strerror(errno);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kMadeWithTheLock);
  EXPECT_EQ(names(runs), std::set<std::string>{runFolderName(0, kNow)});
}

// Where the lock cannot be taken (here its file's name is a folder's), runs are still numbered and
// the log says once, for all the starts of the program, that they go without it.
TEST(CatalogueRunFolders, RunsAreNumberedWithoutTheLockWhereItCannotBeTakenAndTheLogSaysSoOnce) {
  FoldersRoot root;
  Context ctx(root.path);
  const fs::path lockFile = root.path / "runs" / kRunNumberLockFile;
  fs::create_directory(lockFile);
  testing::LogText log;

  std::vector<RunMetadata> listed;
  for (std::uint64_t expected : {0u, 1u}) {
    const auto made = ctx.createNewRunFolder(listed, kNow);
    ASSERT_TRUE(made.ok()) << made.error();
    EXPECT_EQ(made.value().number, expected);
    listed = listedRuns({expected});
  }
  EXPECT_EQ(log.count("warning [Context] Cannot lock " + lockFile.string() + ": " + std::strerror(EISDIR) +
                      "; new runs are numbered without it"),
            1u)
      << log.text();
}

}  // namespace
}  // namespace aerovant
