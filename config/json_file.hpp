#pragma once

#include <cstddef>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "config/result.hpp"

namespace aerovant {

// Files bigger than this are refused instead of being parsed into memory.
inline constexpr std::size_t kMaxJsonFileBytes = 16u * 1024u * 1024u;
// Documents nested deeper than this are refused; no file the program writes comes close.
inline constexpr std::size_t kMaxJsonDepth = 256;

// Reads the file as one JSON value; only white space may follow it.
// Errors: "Invalid file stream" (missing, not a regular file, cannot be opened) or
// "Error fetching file to json: {}" (syntax error, text after the value, empty, too large, too deep,
// not UTF-8).
Result<nlohmann::json> readJsonFile(const std::filesystem::path& path);

// Writes the value with 4-space indentation, sorted keys, UTF-8 unescaped and no line break after the
// closing brace. The text goes to a temporary file in the same folder that is renamed over the target,
// so the target is either left untouched or replaced whole. A symbolic link is followed to the file it
// names; only a regular file or a name not taken yet is written, anything else (a device, a FIFO, a
// folder) is refused with an error line and left as it is.
// Errors: "Invalid file stream" (the folder or the target cannot be written, or is refused) or
// "Error dumping json to file" (serialising or writing failed; logged).
Result<void> writeJsonFile(const std::filesystem::path& path, const nlohmann::json& value);

// Like writeJsonFile, but never replaces a file: when the target exists (in any form, a symbolic link
// included) the result is "File already exists" and the existing file is untouched. Works on file
// systems without hard links too; no partial file is ever left under the target name.
Result<void> writeNewJsonFile(const std::filesystem::path& path, const nlohmann::json& value);

namespace detail {
// The calls that give a finished temporary file its final name without replacing anything; tests
// swap them to stand for file systems that refuse hard links or no-replace renames.
struct NoReplaceCalls {
  int (*link)(const char* from, const char* to);
  int (*renameNoReplace)(const char* from, const char* to);
};
NoReplaceCalls& noReplaceCalls();
}  // namespace detail

// The exact text writeJsonFile puts into a file (throws nlohmann::json::type_error on invalid UTF-8).
std::string dumpJsonText(const nlohmann::json& value);

}  // namespace aerovant
