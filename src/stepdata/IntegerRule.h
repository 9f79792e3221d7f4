#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zuvalo {

// Converts text to a signed 32-bit integer by the step file's integer rule: leading spaces, one
// optional sign, then decimal digits (range-checked) or a hexadecimal prefix ($, x, X, 0x, 0X)
// with up to 32 bits of hex digits read as two's complement. Nothing may follow the digits.
// Returns nothing when the text does not follow the rule.
std::optional<std::int32_t> ParseInteger(std::string_view text);

} // namespace zuvalo
