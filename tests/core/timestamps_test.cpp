/*
 * Pins down the conversion between seconds since 1970 and UTC texts, the day count beneath such
 * dates, and the step one millisecond back. Formatting and parsing are run against the same table,
 * then each is tried alone where the two differ: years of five digits, days past a month's end,
 * and texts to refuse.
 */
#include "core/timestamps.h"

#include <gtest/gtest.h>

namespace tansel {
namespace {

struct Stamp {
  std::uint64_t seconds;
  std::string text;
};

// Written one way and read back the other.
TEST(IsoUtc, FormatsAndParsesTheSameInstants) {
  // The edges include the leap day of 2000, a century year divisible by 400; 2^31 seconds, one
  // more than a signed 32-bit count holds; and the last second of a four-digit year.
  const Stamp cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {951'782'400, "2000-02-29T00:00:00Z"},
      {2'147'483'648, "2038-01-19T03:14:08Z"},
      {1'709'251'199, "2024-02-29T23:59:59Z"},
      {253'402'300'799, "9999-12-31T23:59:59Z"},
  };
  for (const auto& [seconds, text] : cases) {
    EXPECT_EQ(format_iso_utc(seconds), text);
    EXPECT_EQ(parse_iso_utc(text), seconds) << text;
  }
}

TEST(IsoUtc, WritesYearsPastNineThousandNineHundredAndNinetyNineInFull) {
  EXPECT_EQ(format_iso_utc(253'402'300'800), "10000-01-01T00:00:00Z");
}

TEST(IsoUtc, CountsADayPastTheMonthsEndIntoTheNextMonth) {
  // February 2024 has 29 days, so day 31 is two days past its end: 2 March. Day 32, in the table
  // below, is refused in any month.
  EXPECT_EQ(parse_iso_utc("2024-02-31T00:00:00Z"), 1'709'337'600u);
}

TEST(IsoUtc, RefusesEveryOtherText) {
  const char* refused[] = {
      "1969-12-31T23:59:59Z", "2024-01-01T00:00:00.000Z", "2024-01-01 00:00:00Z",
      "2024-1-01T00:00:00Z",  "2024-01-01T24:00:00Z",     "2024-13-01T00:00:00Z",
      "+024-01-01T00:00:00Z", "2024-00-01T00:00:00Z",     "2024-01-00T00:00:00Z",
      "2024-01-32T00:00:00Z", "2024-01-01T00:60:00Z",     "2024-01-01T00:00:60Z",
      "2024-01-01T00:00:00z", "0000-01-01T00:00:00Z",     "",
      "2024-01-01T0 :00:00Z",
  };
  for (const char* text : refused) EXPECT_EQ(parse_iso_utc(text), std::nullopt) << text;
}

TEST(DaysFromCivil, CountsFromTheFirstOfJanuary1970) {
  EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
  EXPECT_EQ(days_from_civil(1969, 12, 31), -1);
  EXPECT_EQ(days_from_civil(2000, 3, 1), 11'017);
  // Year 0 counts as a year, so year -1 starts 365 days before it: -719,528 - 365 = -719,893.
  EXPECT_EQ(days_from_civil(-1, 1, 1), -719'893);
}

TEST(OneMsEarlier, StepsBackOnlyWithinTheMilliseconds) {
  // A borrow runs through the digits (.100 to .099) but never into the seconds, so .000 stays.
  // Only the ending matters, as \".120Z\" shows; a text without a point, three digits and Z comes
  // back unchanged.
  const std::pair<std::string, std::string> cases[] = {
      {"2025-03-01T10:00:00.120Z", "2025-03-01T10:00:00.119Z"},
      {"2025-03-01T10:00:00.001Z", "2025-03-01T10:00:00.000Z"},
      {"2025-03-01T10:00:00.100Z", "2025-03-01T10:00:00.099Z"},
      {"2025-03-01T10:00:00.000Z", "2025-03-01T10:00:00.000Z"},
      {"2025-03-01T10:00:00Z", "2025-03-01T10:00:00Z"},
      {"2025-03-01T10:00:00.1a0Z", "2025-03-01T10:00:00.1a0Z"},
      {"2025-03-01T10:00:00,120Z", "2025-03-01T10:00:00,120Z"},
      {".120Z", ".119Z"},
      {"yesterday", "yesterday"},
      {"", ""},
  };
  for (const auto& [text, earlier] : cases) EXPECT_EQ(one_ms_earlier(text), earlier) << text;
}

}  // namespace
}  // namespace tansel
