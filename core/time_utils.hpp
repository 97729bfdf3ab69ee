#pragma once

// Time stamps and identifiers of missions and runs.

#include <ctime>
#include <string>

namespace aerovant {

// Current local date and time as "%Y-%m-%d_%H-%M-%S" (19 characters, whole seconds).
// Texts of this form sort in time order as plain strings.
std::string currentDateTimeString();

// The same form for given calendar fields.
std::string formatDateTime(const std::tm& fields);

// A new random (version 4) UUID in canonical lower-case text, 36 characters.
// Throws the random source's system error when the OS refuses random data.
std::string generateUuid();

}  // namespace aerovant
