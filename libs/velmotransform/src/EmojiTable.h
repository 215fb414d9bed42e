#pragma once

#include <span>
#include <string_view>

namespace velmotransform {

/// A spoken name (lower case) and the emoji or symbol it stands for (UTF-8).
struct EmojiRow {
    std::string_view name;
    std::string_view value;
};

/// Names of two or more words, in the order they are applied: longest first,
/// alphabetical among names of equal length.
std::span<const EmojiRow> emojiPhraseRows();
/// One-word names, replaced only when "emoji" or "emoticon" follows them.
std::span<const EmojiRow> emojiWordRows();

} // namespace velmotransform
