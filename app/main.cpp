/*
 * Entry point: parses the help and root options, resolves the root to a canonical existing
 * directory, then runs the application inside the stack-trace guard. A bad option or an unusable
 * root prints to standard error and returns 1 before any application code runs, and help prints
 * the options and returns 0. Exceptions escaping runApplication reach one of two handlers, which
 * move logging to standard error, add a trace when trace level is on and log a critical line.
 */
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include <boost/program_options.hpp>
#include <spdlog/spdlog.h>

#include "app/run_application.hpp"
#include "core/logging.hpp"
#include "core/stacktrace.hpp"

namespace po = boost::program_options;

namespace {

// Resolves the root text to an existing folder, made canonical.
std::filesystem::path resolveRoot(const std::string& text) {
  // canonical throws filesystem_error for a path that does not exist, and it accepts a regular
  // file, hence the directory check; either way main catches it and returns 1.
  std::filesystem::path root = std::filesystem::canonical(std::filesystem::path(text));
  if (!std::filesystem::is_directory(root)) {
    throw std::filesystem::filesystem_error("root is not a directory", root,
                                            std::make_error_code(std::errc::not_a_directory));
  }
  return root;
}

void reportTrace(const aerovant::stacktrace::Trace& trace) {
  // Rendering resolves symbols, so do it only when the line will be written.
  if (spdlog::default_logger_raw()->should_log(spdlog::level::trace)) {
    spdlog::trace("Stacktrace: {}", trace.toString());
  }
}

}  // namespace

int main(int argc, char** argv) {
  aerovant::stacktrace::installTerminateHandler();

  std::string rootText;
  po::options_description options("Allowed options");
  options.add_options()("help,h", "Show help message")(
      "root,r", po::value<std::string>(&rootText)->default_value("."), "Working directory path");
  po::variables_map arguments;
  try {
    po::store(po::parse_command_line(argc, argv, options), arguments);
    po::notify(arguments);
  } catch (const std::exception& e) {
    std::cerr << "Error parsing command line: " << e.what() << "\n" << options << std::endl;
    return 1;
  }

  if (arguments.count("help") != 0) {
    std::cout << options << std::endl;
    return 0;
  }

  std::filesystem::path root;
  try {
    root = resolveRoot(rootText);
  } catch (const std::filesystem::filesystem_error& e) {
    std::cerr << "Error resolving root path: " << e.what() << std::endl;
    return 1;
  }

  namespace logging = aerovant::logging;
  // A Context that failed before its runtime log was set up leaves the library's own
  // logger, which writes to standard output; reports belong on standard error.
  int exitCode = 0;
  // exitCode is assigned only when runApplication returns, so it stays 0 if that call throws.
  aerovant::stacktrace::guardedCall(
      [&] { exitCode = aerovant::runApplication(root); },
      [](const aerovant::stacktrace::Trace& trace, const std::exception& e) {
        // If logging itself throws here, the catch falls back to a plain line on standard error so
        // the message still appears.
        try {
          logging::useStandardErrorUnlessLogging();
          reportTrace(trace);
          spdlog::critical("{}Exception caught: {}{}", logging::kRed, e.what(), logging::kReset);
        } catch (...) {
          std::cerr << "Exception caught: " << e.what() << std::endl;
        }
      },
      [](const aerovant::stacktrace::Trace& trace) {
        try {
          logging::useStandardErrorUnlessLogging();
          reportTrace(trace);
          spdlog::critical("{}Unknown exception caught:{}", logging::kRed, logging::kReset);
        } catch (...) {
          std::cerr << "Unknown exception caught:" << std::endl;
        }
      });

  spdlog::shutdown();
  return exitCode;
}
