#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>

namespace velmotransform {

/// Names from a word list (one word a line, as in /usr/share/dict): a word
/// that the list holds only with a capital first letter (Anna, Paris) is taken
/// for a name. Read on first use, once. Any thread.
class ProperNounList {
public:
    /// The file of VELMOTRANSFORM_WORDS_FILE when set, else /usr/share/dict/american-english.
    static std::filesystem::path defaultFile();
    static const ProperNounList& shared();

    explicit ProperNounList(std::filesystem::path file);

    /// Whether `word` (as written, UTF-8) is a capitalised name of the list.
    bool isName(std::string_view word) const;

private:
    void load() const;

    std::filesystem::path m_file;
    mutable std::once_flag m_loaded;
    mutable std::string m_content;    ///< the list as read; names point into it
    mutable std::string m_lowerForms; ///< lower-case forms of the capitalised words
    mutable std::unordered_set<std::string_view> m_names;
};

} // namespace velmotransform
