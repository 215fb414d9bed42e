#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// UTF-8 text helpers. Brontel keeps all text as UTF-8 std::string; "characters"
// are Unicode code points.
namespace brontel::text {

bool isValidUtf8(std::string_view bytes);

// Decodes UTF-8; an invalid byte becomes U+FFFD.
std::u32string decode(std::string_view utf8);
std::string encode(std::u32string_view text);

std::size_t charCount(std::string_view utf8);
// The first `count` code points (the whole text when it is shorter).
std::string prefixChars(std::string_view utf8, std::size_t count);

bool isLineBreak(char32_t c);
bool isWhitespaceOrLineBreak(char32_t c);

// Removes white space and line breaks at both ends.
std::string trim(std::string_view utf8);
// Removes line breaks (only) at both ends.
std::string trimLineBreaks(std::string_view utf8);

// Lower-cases what can change a comparison with our ASCII keywords: ASCII
// letters and the Kelvin sign, whose lower case is "k".
std::string lowerForMatch(std::string_view utf8);

// Splits at every line break character; empty pieces are kept.
std::vector<std::string> splitLines(std::string_view utf8);
// Splits at one byte; empty pieces are kept.
std::vector<std::string> split(std::string_view text, char separator);
std::string join(const std::vector<std::string>& parts, std::string_view separator);

// A short, redacted stand-in for text that may carry commands or file
// contents: its first word (at most 24 characters) and its length.
std::string shortSummary(std::string_view utf8);

}  // namespace brontel::text
