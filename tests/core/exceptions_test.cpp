/*
 * Checks that each exception type builds its message as a fixed prefix followed by the given text,
 * untouched by any formatting. It also checks that all three types derive from
 * exceptions::Exception and that copies keep the message.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/exceptions.hpp"

namespace aerovant {
namespace {

// One row holds a thrower for one exception type, the text passed to it and the full message
// expected back.
struct ExceptionCase {
  const char* name;
  std::string (*make)(const std::string&);
  std::string text;
  std::string expected;
};

// Throws E with the text and returns what() through a std::exception reference, so the message is
// checked as a generic handler would read it.
template <typename E>
std::string throwAndCatch(const std::string& text) {
  try {
    throw E(text);
  } catch (const std::exception& caught) {  // handlers only ever catch the standard base
    return caught.what();
  }
}

TEST(Exceptions, MessageIsPrefixPlusTextUnchanged) {
  // Braces, format specifiers and %s must appear literally, and UTF-8 text must pass through byte
  // for byte. An empty text leaves just the prefix with its trailing space.
  const ExceptionCase cases[] = {
      {"logic empty", &throwAndCatch<exceptions::LogicError>, "", "Logic error: "},
      {"config braces", &throwAndCatch<exceptions::ConfigurationException>, "{}", "Configuration error: {}"},
      {"config format-like", &throwAndCatch<exceptions::ConfigurationException>, "{0} {:>5} %s",
       "Configuration error: {0} {:>5} %s"},
      {"init", &throwAndCatch<exceptions::InitializationException>, "Thread pool is already initialized.",
       "Initialization error: Thread pool is already initialized."},
      {"logic utf8", &throwAndCatch<exceptions::LogicError>, "Höhe — ✓", "Logic error: Höhe — ✓"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.make(c.text), c.expected) << c.name;
  }
}

TEST(Exceptions, AllDeriveFromTheCommonBase) {
  EXPECT_THROW(throw exceptions::LogicError("x"), exceptions::Exception);
  EXPECT_THROW(throw exceptions::ConfigurationException("x"), exceptions::Exception);
  EXPECT_THROW(throw exceptions::InitializationException("x"), exceptions::Exception);
}

// Both the copy and the original must still report the full message after copying.
TEST(Exceptions, CopyKeepsMessage) {
  exceptions::ConfigurationException original("abc");
  exceptions::ConfigurationException copy = original;
  EXPECT_STREQ(copy.what(), "Configuration error: abc");
  EXPECT_STREQ(original.what(), "Configuration error: abc");
}

}  // namespace
}  // namespace aerovant
