#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmotransform {

/// Parts of speech of open-class words from the WordNet lexicon (index files,
/// exception lists and sense counts), with WordNet's rules for inflected forms.
/// The files are read on the first lookup, once. Any thread.
class WordNetLexicon {
public:
    enum PartOfSpeech : uint8_t { kNoun = 0, kVerb = 1, kAdjective = 2, kAdverb = 3 };

    struct Entry {
        uint8_t mask = 0;               ///< bit (1 << PartOfSpeech) per part of speech the word can be
        std::array<int, 4> counts = {}; ///< tagged-sense frequency per part of speech

        bool has(PartOfSpeech pos) const { return (mask & (1u << pos)) != 0; }
    };

    /// The folder of VELMOTRANSFORM_WORDNET_DIR when set, else /usr/share/wordnet.
    static std::filesystem::path defaultFolder();
    /// The lexicon of the default folder.
    static const WordNetLexicon& shared();

    explicit WordNetLexicon(std::filesystem::path folder);

    /// False when the index files could not be read; every lookup then finds nothing.
    bool isAvailable() const;
    /// Parts of speech of a lower-case word form, through its base forms.
    Entry lookup(std::string_view word) const;

private:
    /// A sorted WordNet file mapped into memory and searched in place, as
    /// WordNet's own tools do, so that nothing is read until it is needed.
    class SortedFile {
    public:
        SortedFile() = default;
        ~SortedFile();
        SortedFile(const SortedFile&) = delete;
        SortedFile& operator=(const SortedFile&) = delete;

        bool open(const std::filesystem::path& path);
        /// The lines whose first field (up to `separator`) equals `key`.
        std::vector<std::string_view> linesWithKey(std::string_view key, char separator) const;

    private:
        std::string_view lineAt(size_t start) const;

        const char* m_data = nullptr;
        size_t m_size = 0;
        size_t m_dataStart = 0; ///< first line after the indented licence
    };

    void load() const;
    bool inIndex(PartOfSpeech pos, std::string_view lemma) const;
    std::vector<std::string> baseForms(PartOfSpeech pos, std::string_view word) const;
    void addCounts(std::string_view lemma, Entry& entry) const;

    std::filesystem::path m_folder;
    mutable std::once_flag m_loaded;
    mutable bool m_available = false;
    mutable std::array<SortedFile, 4> m_index;
    mutable SortedFile m_counts;
    mutable std::array<std::unordered_multimap<std::string, std::string>, 4> m_exceptions;
};

} // namespace velmotransform
