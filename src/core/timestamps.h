// The back end's UTC timestamp text (YYYY-MM-DDTHH:MM:SSZ) and the front end's millisecond form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tansel {

std::string format_iso_utc(std::uint64_t seconds_since_1970);

// The seconds a back-end timestamp names, or nothing when the text is not exactly one.
std::optional<std::uint64_t> parse_iso_utc(std::string_view text);

// Signed count of days from 1970-01-01 to the date (proleptic Gregorian calendar).
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day);

// The front-end timestamp one millisecond earlier; any other text, and ".000Z", unchanged.
std::string one_ms_earlier(std::string_view text);

// Seconds since 1970 now, from the system clock.
std::uint64_t now_seconds();

}  // namespace tansel
