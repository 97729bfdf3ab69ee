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

// Reads one JSON value from the start of the file; whatever follows it is not examined.
// Errors: "Invalid file stream" (missing, not a regular file, cannot be opened) or
// "Error fetching file to json: {}" (syntax error, empty, too large, too deep, not UTF-8).
Result<nlohmann::json> readJsonFile(const std::filesystem::path& path);

// Writes the value with 4-space indentation, sorted keys, UTF-8 unescaped and no line break after the
// closing brace. The text goes to a temporary file in the same folder that is renamed over the target,
// so the target is either left untouched or replaced whole.
// Errors: "Invalid file stream" (the folder or the target cannot be written) or
// "Error dumping json to file" (serialising or writing failed; logged).
Result<void> writeJsonFile(const std::filesystem::path& path, const nlohmann::json& value);

// Like writeJsonFile, but never replaces a file: when the target exists the result is
// "File already exists" and the existing file is untouched.
Result<void> writeNewJsonFile(const std::filesystem::path& path, const nlohmann::json& value);

// The exact text writeJsonFile puts into a file (throws nlohmann::json::type_error on invalid UTF-8).
std::string dumpJsonText(const nlohmann::json& value);

}  // namespace aerovant
