/*
 * Converts between second counts since 1970 and fixed-width UTC text, using integer arithmetic
 * alone for the calendar. Formatting and parsing use inverse day-count formulas, both built on
 * years that start in March so that a leap day falls at the end of its year. Parsing is strict
 * about shape and gives nothing on a mismatch.
 */
#include "core/timestamps.h"

#include <fmt/format.h>

#include <chrono>

namespace tansel {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The decimal number of a field made only of ASCII digits, or nothing.
std::optional<unsigned> read_digits(std::string_view field) {
  // An empty field would give 0 and a long one could wrap, so callers pass fixed widths of two to
  // four digits.
  unsigned value = 0;
  for (const char c : field) {
    if (!is_digit(c)) return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

}  // namespace

std::string format_iso_utc(std::uint64_t seconds_since_1970) {
  const std::uint64_t days = seconds_since_1970 / 86'400;
  const std::uint64_t rest = seconds_since_1970 % 86'400;
  // Civil date from a day count, with years that begin on 1 March and 400-year eras.
  const std::uint64_t z = days + 719'468;
  // Day 11,016 makes z 730,484, so era is 4, doe 146,096, yoe 399 and doy 365; mp is then 11,
  // which gives 29 February 2000.
  const std::uint64_t era = z / 146'097;
  const std::uint64_t doe = z - era * 146'097;
  // The corrections take the leap days out before dividing by 365; without them the last day of an
  // era would give year 400 instead of 399.
  const std::uint64_t yoe = (doe - doe / 1'460 + doe / 36'524 - doe / 146'096) / 365;
  const std::uint64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::uint64_t mp = (5 * doy + 2) / 153;
  const std::uint64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::uint64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::uint64_t year = era * 400 + yoe + (month <= 2 ? 1 : 0);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", year, month, day, rest / 3'600,
                     rest % 3'600 / 60, rest % 60);
}

std::optional<std::uint64_t> parse_iso_utc(std::string_view text) {
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != 'Z') {
    return std::nullopt;
  }
  const auto year = read_digits(text.substr(0, 4));
  const auto month = read_digits(text.substr(5, 2));
  const auto day = read_digits(text.substr(8, 2));
  const auto hour = read_digits(text.substr(11, 2));
  const auto minute = read_digits(text.substr(14, 2));
  const auto second = read_digits(text.substr(17, 2));
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 ||
      *second > 59) {
    return std::nullopt;
  }
  const std::int64_t days = days_from_civil(*year, *month, *day);
  // The result is unsigned, so dates before 1970 are refused.
  if (days < 0) return std::nullopt;
  return static_cast<std::uint64_t>(days) * 86'400 + *hour * 3'600 + *minute * 60 + *second;
}

std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  const std::int64_t y = month <= 2 ? year - 1 : year;
  // Division truncates toward zero, so negative years are shifted first to round down: year -1
  // falls in era -1 with yoe 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t m = month;
  // March counts as month 0 and January as 10, so 1 January is day 306 of the year that began the
  // March before.
  const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146'097 + doe - 719'468;
}

std::string one_ms_earlier(std::string_view text) {
  const std::size_t n = text.size();
  // The length test comes first, because n - 5 would wrap on shorter text.
  if (n <= 4 || text[n - 1] != 'Z' || text[n - 5] != '.') return std::string(text);
  const auto millis = read_digits(text.substr(n - 4, 3));
  if (!millis || *millis == 0) return std::string(text);
  // The padding keeps three digits: ".100Z" becomes ".099Z".
  return fmt::format("{}{:03}Z", text.substr(0, n - 4), *millis - 1);
}

std::uint64_t now_seconds() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
  // A clock set before 1970 reads as 0 instead of wrapping to a huge count.
  return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}

}  // namespace tansel
