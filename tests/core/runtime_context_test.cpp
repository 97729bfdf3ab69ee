/*
 * Tests RuntimeContext: the folders it derives from its root, and the single thread pool it owns
 * across initialisation, repeated initialisation, shutdown and destruction. They also cover the
 * shutdown flag set when exceptions are handed to it, and setupLogging, which installs a default
 * logger that writes only error and critical lines to logs/runtime.log. Logging tests use a
 * TempRoot because setupLogging creates that folder and file; the others use a root that is never
 * touched. Many checks compare exact captured log lines, so changing a message in the context or
 * pool breaks them.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include <spdlog/spdlog.h>

#include "core/exceptions.hpp"
#include "core/logging.hpp"
#include "core/runtime_context.hpp"
#include "log_capture.hpp"
#include "temp_root.hpp"
#include "test_nodes.hpp"

namespace aerovant {
namespace {

// Reads the whole file into a string; a file that cannot be opened yields an empty string, since
// nothing is copied from the stream.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

TEST(RuntimeContext, DerivesFoldersAndStartsEmpty) {
  RuntimeContext context("/srv/root");
  EXPECT_EQ(context.rootPath, std::filesystem::path("/srv/root"));
  EXPECT_EQ(context.logsPath, std::filesystem::path("/srv/root/logs"));
  EXPECT_EQ(context.runsPath, std::filesystem::path("/srv/root/runs"));
  EXPECT_EQ(context.missionsPath, std::filesystem::path("/srv/root/missions"));
  EXPECT_NE(context.topicRegistry, nullptr);
  // No pool exists until InitializeThreadPool is called.
  EXPECT_FALSE(context.threadPool);
  EXPECT_FALSE(context.shutdownRequested.load());
}

TEST(RuntimeContext, GetThreadPoolWithoutPoolRaises) {
  RuntimeContext context(testing::unusedRoot());
  try {
    context.getThreadPool();
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(),
                 "Initialization error: Thread pool is not initialized. Call Context::InitializeThreadPool first.");
  }
}

TEST(RuntimeContext, PoolLifecycle) {
  RuntimeContext context(testing::unusedRoot());
  testing::LogCapture logs;
  context.InitializeThreadPool(2, 3, "main_thread_pool");
  // The log line reports the requested capacity of 3, not the rounded one.
  EXPECT_TRUE(logs.has("info|[Context] Thread pool initialized with 2 threads and queue capacity of 3."));
  auto first = context.getThreadPool().get();
  ASSERT_NE(first, nullptr);
  // The requested capacity 3 is rounded up to the next power of two, 4.
  EXPECT_EQ(first->capacity(), 4u);
  EXPECT_EQ(first->name(), "main_thread_pool");
  try {
    // A second initialisation throws and keeps the first pool, as the check after the catch shows.
    context.InitializeThreadPool(1, 8, "other");
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Initialization error: Thread pool is already initialized.");
  }
  EXPECT_EQ(context.getThreadPool().get(), first);
  EXPECT_FALSE(first->stopping());
  // Dropping this shared reference leaves the context's reference as the last one, so
  // shutdownThreadPool destroys the pool. The pool is then stopped twice, once by the shutdown and
  // once by its own destructor, which is why the stop lines below are counted twice.
  first.reset();
  logs.clear();
  context.shutdownThreadPool();
  EXPECT_FALSE(context.threadPool);
  EXPECT_EQ(logs.count("debug|Stopping thread pool main_thread_pool..."), 2u);  // stop, then destruction
  EXPECT_EQ(logs.count("debug|Thread pool main_thread_pool stopped."), 2u);
  EXPECT_EQ(logs.lines().back(), "debug|[Context] Thread pool joined, Context shutdown complete.");
  // A later run may create a new pool.
  context.InitializeThreadPool(1, 8, "main_thread_pool");
  // After shutdown the pool slot is empty again, so a new initialisation succeeds instead of
  // raising the already-initialized error.
  EXPECT_TRUE(context.threadPool);
}

TEST(RuntimeContext, ShutdownWithoutPoolOnlyLogs) {
  RuntimeContext context(testing::unusedRoot());
  testing::LogCapture logs;
  // With no pool, shutdown writes only its closing line and raises nothing.
  context.shutdownThreadPool();
  EXPECT_EQ(logs.lines(), std::vector<std::string>{"debug|[Context] Thread pool joined, Context shutdown complete."});
}

class ConfiguredContext : public RuntimeContext {
 public:
  using RuntimeContext::RuntimeContext;

 protected:
  // Overrides the hook from which the two-argument InitializeThreadPool takes its thread count.
  std::uint64_t poolThreadCount() const override { return 3; }
};

TEST(RuntimeContext, PoolTakesTheConfiguredThreadCount) {
  ConfiguredContext context(testing::unusedRoot());
  // Only capacity and name are given, so the thread count comes from poolThreadCount. 8192 is
  // already a power of two and is kept as it is.
  context.InitializeThreadPool(8192, "main_thread_pool");
  EXPECT_EQ(context.getThreadPool().get()->threadCount(), 3u);
  EXPECT_EQ(context.getThreadPool().get()->capacity(), 8192u);
}

TEST(RuntimeContext, DestructorStopsARemainingPool) {
  testing::LogCapture logs;
  std::weak_ptr<concurrency::ThreadPool> weak;
  {
    RuntimeContext context(testing::unusedRoot());
    context.InitializeThreadPool(1, 4, "left_over");
    // Only a weak reference is kept, so its expiry below shows that the context's destructor
    // released the pool.
    weak = context.getThreadPool().get();
  }
  EXPECT_TRUE(weak.expired());
  const auto lines = logs.lines();
  // Gives the position of the first matching captured line. It checks the destructor's order: it
  // announces itself, then shuts the pool down, then the pool reports that it stopped.
  auto at = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) - lines.begin(); };
  EXPECT_LT(at("debug|[Context] Context destructor called"), at("debug|[Context] Shutting down thread pool on destructor"));
  EXPECT_LT(at("debug|[Context] Shutting down thread pool on destructor"), at("debug|Thread pool left_over stopped."));
}

TEST(ConcurrencyRuntimeContext, SimultaneousHandOversBothLog) {
  RuntimeContext context(testing::unusedRoot());
  testing::LogCapture logs;
  // Two threads hand over exceptions at the same time; each must log its own critical line, and
  // the shared flag must end up set.
  std::thread a([&] { context.onException(std::runtime_error("left")); });
  std::thread b([&] { context.onUnknownException(); });
  a.join();
  b.join();
  EXPECT_TRUE(context.shutdownRequested.load());
  EXPECT_TRUE(logs.has("critical|\x1b[31mApplication shutdown due to exception: left\x1b[0m"));
  EXPECT_TRUE(logs.has("critical|\x1b[31mApplication shutdown due to unknown exception.\x1b[0m"));
}

TEST(RuntimeLogging, FileGetsOnlyErrorAndCriticalInThePattern) {
  testing::TempRoot root;
  {
    RuntimeContext context(root.path());
    // Logged before setupLogging, so it must not reach the file checked below.
    spdlog::info("[Context] Initializing aerovant software.");  // before set-up: console only
    context.setupLogging();
    EXPECT_TRUE(std::filesystem::is_directory(root.path() / "logs"));
    // setupLogging replaces spdlog's default logger with one registered as multi_sink.
    EXPECT_EQ(spdlog::default_logger()->name(), "multi_sink");
    spdlog::trace("trace line");
    spdlog::debug("debug line");
    spdlog::info("info line");
    spdlog::warn("warn line");
    spdlog::error("error line {}", 1);
    spdlog::critical("critical line");
  }
  // Read after the context's scope has ended, once the context has let go of its logger.
  const std::string content = readFile(root.path() / "logs" / "runtime.log");
  EXPECT_EQ(content.find("trace line"), std::string::npos);
  EXPECT_EQ(content.find("debug line"), std::string::npos);
  EXPECT_EQ(content.find("info line"), std::string::npos);
  EXPECT_EQ(content.find("warn line"), std::string::npos);
  EXPECT_EQ(content.find("Initializing"), std::string::npos);
  std::istringstream lines(content);
  std::string line;
  std::vector<std::string> all;
  while (std::getline(lines, line)) all.push_back(line);
  ASSERT_EQ(all.size(), 2u) << content;
  // Each file line is a bracketed date and time with milliseconds, a number and the level,
  // followed by the message. Group 1 captures the level and group 2 the text.
  const std::regex pattern(R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} \d+ (error|critical)\] (.*))");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(all[0], match, pattern)) << all[0];
  EXPECT_EQ(match[1], "error");
  EXPECT_EQ(match[2], "error line 1");
  ASSERT_TRUE(std::regex_match(all[1], match, pattern)) << all[1];
  EXPECT_EQ(match[1], "critical");
}

TEST(RuntimeLogging, EarlierLogIsTruncatedAndLogsFolderCreatedWithoutParents) {
  testing::TempRoot root;
  // A logs folder with stale content already exists, which shows that setupLogging truncates
  // runtime.log when it opens it.
  std::filesystem::create_directory(root.path() / "logs");
  std::ofstream(root.path() / "logs" / "runtime.log") << "old content from an earlier process\n";
  {
    RuntimeContext context(root.path());
    context.setupLogging();
  }
  EXPECT_EQ(readFile(root.path() / "logs" / "runtime.log"), "");
  // The root's parent folders do not exist, and setupLogging creates only the logs folder itself,
  // not its parents, so it throws a filesystem error.
  RuntimeContext nested(root.path() / "missing" / "deeper");
  EXPECT_THROW(nested.setupLogging(), std::filesystem::filesystem_error);
}

TEST(RuntimeLogging, DefaultLoggerStaysUsableAfterTheContextIsGone) {
  testing::TempRoot root;
  {
    RuntimeContext context(root.path());
    context.setupLogging();
  }
  ASSERT_NE(spdlog::default_logger_raw(), nullptr);
  // The destroyed context removed the multi_sink registration, yet a default logger remains, and
  // logging through it must still work.
  EXPECT_EQ(spdlog::get("multi_sink"), nullptr);
  spdlog::trace("Stacktrace: {}", "none");
  spdlog::critical("{}Exception caught: {}{}", logging::kRed, "after", logging::kReset);
  spdlog::error("late error");
  // Nothing reaches the file after the context dropped its logger.
  EXPECT_EQ(readFile(root.path() / "logs" / "runtime.log").find("late error"), std::string::npos);
}

TEST(RuntimeLogging, SecondSetUpReplacesALeftOverLogger) {
  testing::TempRoot first;
  testing::TempRoot second;
  RuntimeContext a(first.path());
  // a stays alive with its logger still registered under the multi_sink name.
  a.setupLogging();  // as if a constructor failed after this step and kept the logger registered
  RuntimeContext b(second.path());
  // A second setupLogging must replace the registered logger instead of failing on the taken name;
  // from then on, error lines go only to b's file.
  EXPECT_NO_THROW(b.setupLogging());
  spdlog::error("goes to the second file");
  // Flushed explicitly because the file is read while b's logger is still alive.
  spdlog::default_logger()->flush();
  EXPECT_NE(readFile(second.path() / "logs" / "runtime.log").find("goes to the second file"), std::string::npos);
  EXPECT_EQ(readFile(first.path() / "logs" / "runtime.log").find("goes to the second file"), std::string::npos);
}

}  // namespace
}  // namespace aerovant
