#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velmotransform {

/// One mark and the lower-case phrases that name it aloud.
struct SpokenMark {
    std::string_view mark;
    std::vector<std::string_view> phrases;
};

/// Spoken punctuation of each language, by lower-case base language code.
using SpokenPunctuationTable = std::map<std::string, std::vector<SpokenMark>, std::less<>>;

const SpokenPunctuationTable& spokenPunctuationTable();

} // namespace velmotransform
