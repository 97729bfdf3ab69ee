#pragma once

#include <filesystem>

namespace aerovant {

// Builds the runtime context on the canonical root and runs the visualizer, or the
// headless simulation when the configuration turns the GUI off. What escapes is
// reported by the entry point. Returns the process exit code: 0, or 1 when a headless
// run was refused before it started.
int runApplication(const std::filesystem::path& root);

}  // namespace aerovant
