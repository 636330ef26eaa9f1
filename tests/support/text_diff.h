// EXPECT_SAME_TEXT(actual, expected): compares two texts, lists of many
// thousand lines as often as not, and on a difference reports the sizes and
// the first line that differs (its number and both versions, with carriage
// returns and other control bytes shown), instead of both texts whole.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

namespace dsktest {

// A line as the report shows it: control bytes escaped, cut at 200 bytes.
inline std::string shown_line(std::string_view line) {
    std::string out = "\"";
    for (unsigned char c : line.substr(0, 200)) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '"' || c == '\\') (out += '\\') += static_cast<char>(c);
        else if (c < 32 || c >= 127) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else out += static_cast<char>(c);
    }
    out += line.size() > 200 ? "\"..." : "\"";
    return out;
}

// The line of `text` that starts at `at`, with its line feed, as shown.
inline std::string line_at(std::string_view text, std::size_t at) {
    if (at >= text.size()) return "<end of text>";
    std::size_t end = text.find('\n', at);
    return shown_line(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at + 1));
}

inline testing::AssertionResult same_text(const char* actual_expr, const char* expected_expr,
                                          std::string_view actual, std::string_view expected) {
    if (actual == expected) return testing::AssertionSuccess();
    std::size_t at = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first -
                     actual.begin();
    std::size_t line_start = actual.rfind('\n', at == 0 ? std::string_view::npos : at - 1);
    line_start = (at == 0 || line_start == std::string_view::npos) ? 0 : line_start + 1;
    std::size_t line_number = 1 + static_cast<std::size_t>(
                                      std::count(actual.begin(), actual.begin() + static_cast<long>(line_start), '\n'));
    return testing::AssertionFailure()
           << actual_expr << " differs from " << expected_expr << "\n  sizes: " << actual.size() << " and "
           << expected.size() << " bytes; first difference at byte " << at << ", line " << line_number
           << "\n  actual:   " << line_at(actual, line_start)
           << "\n  expected: " << line_at(expected, line_start);
}

}  // namespace dsktest

#define EXPECT_SAME_TEXT(actual, expected) EXPECT_PRED_FORMAT2(::dsktest::same_text, actual, expected)
#define ASSERT_SAME_TEXT(actual, expected) ASSERT_PRED_FORMAT2(::dsktest::same_text, actual, expected)
