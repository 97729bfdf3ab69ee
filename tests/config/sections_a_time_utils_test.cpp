/*
 * Checks the time helpers. formatDateTime turns a std::tm into zero-padded
 * year-month-day_hour-minute-second text. currentDateTimeString gives that 19-character form for
 * the present moment, and generateUuid gives distinct lowercase version-4 UUID strings.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "core/time_utils.hpp"

namespace aerovant {
namespace {

TEST(TimeUtils, FormatsCalendarFieldsWithLeadingZeros) {
  std::tm fields{};
  // std::tm counts years from 1900 and months from zero, so these fields mean 2024, month index 2,
  // day 5; every single digit must come out padded to two.
  fields.tm_year = 2024 - 1900;
  fields.tm_mon = 2;  // March
  fields.tm_mday = 5;
  fields.tm_hour = 7;
  fields.tm_min = 3;
  fields.tm_sec = 9;
  EXPECT_EQ(formatDateTime(fields), "2024-03-05_07-03-09");
  fields.tm_hour = 23;
  fields.tm_min = 59;
  fields.tm_sec = 58;
  fields.tm_mon = 11;
  fields.tm_mday = 31;
  EXPECT_EQ(formatDateTime(fields), "2024-12-31_23-59-58");
}

TEST(TimeUtils, CurrentDateTimeHasTheFileNameForm) {
  const std::regex form(R"(\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2})");
  const std::string first = currentDateTimeString();
  const std::string second = currentDateTimeString();
  EXPECT_EQ(first.size(), 19u);
  EXPECT_TRUE(std::regex_match(first, form)) << first;
  // Byte order is time order.
  EXPECT_LE(first, second);
}

TEST(TimeUtils, UuidsAreRandomVersion4InCanonicalForm) {
  // The fixed 4 and the [89ab] nibble are the version and variant digits of a random UUID; 64
  // draws must all be distinct.
  const std::regex form(R"([0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12})");
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    const std::string id = generateUuid();
    EXPECT_EQ(id.size(), 36u);
    EXPECT_TRUE(std::regex_match(id, form)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 64u);
}

}  // namespace
}  // namespace aerovant
