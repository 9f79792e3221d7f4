/*
 * Turns text into a signed 32-bit integer, or nothing when any part of it does not fit the rule.
 * ParseInteger skips leading spaces, takes one optional sign, then reads the rest as hexadecimal
 * if HexPrefixLength finds a prefix and as decimal otherwise. Trailing spaces are refused.
 */
#include "stepdata/IntegerRule.h"

namespace zuvalo {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Length of the hexadecimal prefix at the start of `rest`, or 0 when there is none.
std::size_t HexPrefixLength(std::string_view rest) {
    if (rest.empty()) {
        return 0;
    }
    if (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X') {
        return 1;
    }
    if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        return 2;
    }
    return 0;
}

} // namespace

std::optional<std::int32_t> ParseInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::string_view rest = text.substr(i);

    if (const std::size_t prefix = HexPrefixLength(rest); prefix > 0) {
        const std::string_view digits = rest.substr(prefix);
        if (digits.empty()) {
            return std::nullopt;
        }
        std::uint64_t value = 0;
        for (char c : digits) {
            const int digit = HexValue(c);
            if (digit < 0) {
                return std::nullopt;
            }
            value = value * 16 + static_cast<std::uint64_t>(digit);
            // Testing after each digit keeps the 64-bit value from wrapping, however long the
            // text.
            if (value > 0xFFFFFFFFu) {
                return std::nullopt;
            }
        }
        auto bits = static_cast<std::uint32_t>(value);
        if (negative) {
            // Negates modulo 2^32: "-$1" becomes 0xFFFFFFFF and so -1, the same result as
            // "$FFFFFFFF".
            bits = 0u - bits;
        }
        return static_cast<std::int32_t>(bits);
    }

    if (rest.empty()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (char c : rest) {
        if (!IsDigit(c)) {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
        // One above the largest int32 is let through here because "-2147483648" is valid; the test
        // after the sign is applied refuses it without the minus.
        if (value > 2147483648LL) {
            return std::nullopt;
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > 2147483647LL) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

} // namespace zuvalo
