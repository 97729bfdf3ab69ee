// Feeds arbitrary text to the command-log parser, one line at a time. A line that parses must
// write back to a line that parses again and writes the same text (the log is stable under replay).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <spdlog/spdlog.h>

#include "msg/simulation_command.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    spdlog::set_level(spdlog::level::off);
    return true;
  }();
  (void)quiet;

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto end = text.find('\n', start);
    const std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (const auto cmd = aerovant::msg::parseSimulationCommand(line)) {
      const std::string written = aerovant::msg::toEventLogLine(*cmd);
      const auto again = aerovant::msg::parseSimulationCommand(written);
      if (!again || aerovant::msg::toEventLogLine(*again) != written) std::abort();
      // Labels must format whatever the parser accepts.
      if (const auto* pid = std::get_if<aerovant::msg::PIDCmd>(&cmd->command)) {
        (void)aerovant::msg::toLabel(*pid);
      }
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return 0;
}
