#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zuvalo::charts {

// The largest chart file read: far beyond any real chart (a 100 000-note .ssc is about 2 MB);
// bounds the memory a hostile file takes.
inline constexpr std::size_t kMaxChartFileBytes = std::size_t{16} * 1024 * 1024;

// `text` without a leading UTF-8 byte order mark.
std::string_view WithoutBom(std::string_view text);

// The lines of `text`: CR LF, LF and CR each end one; the ends are not kept.
std::vector<std::string_view> SplitLines(std::string_view text);

// `text` without spaces, tabs and line ends at either end.
std::string_view Trimmed(std::string_view text);

// `text` in ASCII lower case.
std::string Lowered(std::string_view text);

// A decimal number (leading '+' allowed, spaces around it ignored, finite only; "1e3" too).
bool ParseDecimal(std::string_view text, double& value);
// A whole number in the int64 range (leading '+' allowed, spaces around it ignored).
bool ParseWhole(std::string_view text, std::int64_t& value);

// `value` in the fewest decimals that read back as the same double, with at least
// `minDecimals` of them ("120.000", "468.75", "0.333333333333333"). Never exponent form.
std::string FormatDecimal(double value, int minDecimals);

// A song time rounded to the nearest ms, a half going up, by the grid's own rule
// (tempo::RoundLineMs): the one place a fractional time becomes a whole one, so a note read from
// a beat lands on the ms the editor snaps that beat's line to.
std::int32_t RoundMs(double ms);

} // namespace zuvalo::charts
