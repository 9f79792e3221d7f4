#pragma once

// Plain restatements of the step data rules, written apart from the code under test so that a
// fuzzer can compare the two on any input.

#include "Check.h"

#include "stepdata/StepText.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zuvalo::fuzz {

// The integer rule: spaces, a sign, then decimal digits or a hex prefix and hex digits.
inline std::optional<std::int32_t> ReferenceInteger(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    text.remove_prefix(first);
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    } else if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X')) {
        base = 16;
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (base == 10 ? std::isdigit(u) == 0 : std::isxdigit(u) == 0) {
            return std::nullopt;
        }
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt; // more than 64 bits: out of range either way
    }
    if (base == 16) {
        if (value > 0xFFFFFFFFu) {
            return std::nullopt;
        }
        const auto bits = static_cast<std::uint32_t>(value);
        return static_cast<std::int32_t>(negative ? 0u - bits : bits);
    }
    if (value > (negative ? 2147483648u : 2147483647u)) {
        return std::nullopt;
    }
    const auto magnitude = static_cast<std::int64_t>(value);
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

// The reader's rule, byte by byte as it is stated: take bytes up to CR, LF or NUL as a line,
// then skip one CR and one LF; a NUL where a line would start ends the text.
inline StepList ReferenceSplit(std::string_view bytes) {
    StepList lines;
    std::size_t i = 0;
    while (i < bytes.size() && bytes[i] != '\0') {
        const std::size_t start = i;
        while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n' && bytes[i] != '\0') {
            ++i;
        }
        lines.emplace_back(bytes.substr(start, i - start));
        if (i < bytes.size() && bytes[i] == '\r') {
            ++i;
        }
        if (i < bytes.size() && bytes[i] == '\n') {
            ++i;
        }
    }
    return lines;
}

} // namespace zuvalo::fuzz
