/*
 * Supplies the text handling that the chart readers and writers share: cutting text into lines,
 * trimming, and turning numbers into text and back. The functions that return string views point
 * into the caller's text, which must outlive them. The two number parsers write their result only
 * on success, so a caller can set a default first and ignore a failure.
 */
#include "charts/ChartText.h"

#include "tempo/Grid.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace zuvalo::charts {

std::string_view WithoutBom(std::string_view text) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    return text.substr(0, kBom.size()) == kBom ? text.substr(kBom.size()) : text;
}

// A text that ends in a line end gives no extra empty line, but empty lines in between are kept:
// "a\r\n\r\nb" gives "a", "" and "b".
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            lines.push_back(text.substr(start, i - start));
            // The '\n' of a CR LF pair is stepped over here, or each such pair would add an empty
            // line.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    if (start < text.size()) {
        lines.push_back(text.substr(start));
    }
    return lines;
}

std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::string Lowered(std::string_view text) {
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](char c) {
        // Only A to Z change, whatever the locale, so the bytes of UTF-8 characters pass through
        // as they are.
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return lowered;
}

bool ParseDecimal(std::string_view text, double& value) {
    text = Trimmed(text);
    // std::from_chars does not accept a leading '+', so it is taken off first.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    double parsed = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // The number must use up the whole text: "12ms" fails rather than giving 12.
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(parsed)) {
        return false;
    }
    value = parsed;
    return true;
}

bool ParseWhole(std::string_view text, std::int64_t& value) {
    text = Trimmed(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    std::int64_t parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return false;
    }
    value = parsed;
    return true;
}

std::string FormatDecimal(double value, int minDecimals) {
    if (value == 0.0) {
        value = 0.0; // no "-0"
    }
    // Fixed notation can be long: the largest double takes 309 digits and the smallest about 326
    // characters, so both fit.
    std::array<char, 400> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed);
    std::string text(buffer.data(), error == std::errc{} ? end : buffer.data());
    std::size_t point = text.find('.');
    // A whole number comes out without a point. With minDecimals 3, "120" becomes "120." here and
    // is then filled up to "120.000".
    if (minDecimals > 0 && point == std::string::npos) {
        point = text.size();
        text += '.';
    }
    if (point != std::string::npos) {
        const std::size_t decimals = text.size() - point - 1;
        if (decimals < static_cast<std::size_t>(minDecimals)) {
            text.append(static_cast<std::size_t>(minDecimals) - decimals, '0');
        }
    }
    return text;
}

std::int32_t RoundMs(double ms) {
    return tempo::RoundLineMs(ms);
}

} // namespace zuvalo::charts
