/*
 * Finds the parts of speech of a word form by binary search in sorted text files mapped into
 * memory. lookup loads the files once, then for each part of speech reduces the word to the base
 * forms its index holds and takes a frequency from the counts file for the first of them. The
 * lines a search returns are views into the mapping, so they must not outlive the SortedFile.
 * inIndex, baseForms and addCounts load nothing themselves and rely on lookup having called load
 * first.
 */
#include "WordNetLexicon.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace velmotransform {

namespace {

// Both lists follow the order of PartOfSpeech: its value picks the file name, the slot in m_index
// and m_exceptions and the mask bit.
constexpr std::array<const char*, 4> kIndexFiles = {"index.noun", "index.verb", "index.adj", "index.adv"};
constexpr std::array<const char*, 4> kExceptionFiles = {"noun.exc", "verb.exc", "adj.exc", "adv.exc"};

struct Detachment {
    std::string_view suffix;
    std::string_view ending;
};

// WordNet's detachment rules for inflected forms.
const std::vector<Detachment>& detachments(WordNetLexicon::PartOfSpeech pos)
{
    // Order within a list matters, since lookup takes its count from the first form found: for
    // verbs, "ed" is replaced by "e" before it is simply dropped. The empty fourth list leaves
    // adverbs to the word itself and the exception list.
    static const std::array<std::vector<Detachment>, 4> rules = {{
        {{"s", ""},
         {"ses", "s"},
         {"xes", "x"},
         {"zes", "z"},
         {"ches", "ch"},
         {"shes", "sh"},
         {"men", "man"},
         {"ies", "y"}},
        {{"s", ""}, {"ies", "y"}, {"es", "e"}, {"es", ""}, {"ed", "e"}, {"ed", ""}, {"ing", "e"}, {"ing", ""}},
        {{"er", ""}, {"est", ""}, {"er", "e"}, {"est", "e"}},
        {},
    }};
    return rules[pos];
}

std::string_view firstField(std::string_view line, char separator)
{
    const size_t end = line.find(separator);
    return end == std::string_view::npos ? line : line.substr(0, end);
}

} // namespace

std::filesystem::path WordNetLexicon::defaultFolder()
{
    if (const char* folder = std::getenv("VELMOTRANSFORM_WORDNET_DIR"); folder != nullptr && *folder != '\0') {
        return folder;
    }
    return "/usr/share/wordnet";
}

const WordNetLexicon& WordNetLexicon::shared()
{
    // Built on the first call, so a later change to the environment variable has no effect.
    static const WordNetLexicon lexicon(defaultFolder());
    return lexicon;
}

WordNetLexicon::WordNetLexicon(std::filesystem::path folder) : m_folder(std::move(folder)) {}

WordNetLexicon::SortedFile::~SortedFile()
{
    if (m_data != nullptr) {
        munmap(const_cast<char*>(m_data), m_size);
    }
}

bool WordNetLexicon::SortedFile::open(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    void* mapped = MAP_FAILED;
    // mmap refuses a length of zero, so an empty file counts as a failure to open. The mapping
    // stays valid after the descriptor is closed.
    if (fstat(fd, &info) == 0 && info.st_size > 0) {
        mapped = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    }
    ::close(fd);
    if (mapped == MAP_FAILED) {
        return false;
    }
    m_data = static_cast<const char*>(mapped);
    m_size = static_cast<size_t>(info.st_size);
    // The licence at the top of each index file is indented; data lines are not.
    while (m_dataStart < m_size && m_data[m_dataStart] == ' ') {
        const std::string_view line = lineAt(m_dataStart);
        // Without a final newline this can end at m_size + 1, which linesWithKey treats as an
        // empty range.
        m_dataStart += line.size() + 1;
    }
    return true;
}

std::string_view WordNetLexicon::SortedFile::lineAt(size_t start) const
{
    const std::string_view all(m_data, m_size);
    size_t end = all.find('\n', start);
    if (end == std::string_view::npos) {
        end = m_size;
    }
    return all.substr(start, end - start);
}

std::vector<std::string_view> WordNetLexicon::SortedFile::linesWithKey(std::string_view key, char separator) const
{
    std::vector<std::string_view> found;
    if (m_data == nullptr) {
        return found;
    }
    // Lower bound over line starts in [low, high): the first line whose field is not less than the key.
    size_t low = m_dataStart;
    size_t high = m_size;
    // Fields must ascend by byte value. Lines before low have smaller fields, lines from high on
    // do not. For the key "c" in the lines "a 1", "b 2", "c 3" (12 bytes with newlines), midpoint
    // 6 backs up to 4 and low becomes 8; midpoint 10 backs up to 8, high becomes 8 and the search
    // ends.
    while (low < high) {
        size_t start = low + (high - low) / 2;
        while (start > low && m_data[start - 1] != '\n') {
            --start;
        }
        const std::string_view line = lineAt(start);
        if (firstField(line, separator) < key) {
            low = start + line.size() + 1;
        } else {
            high = start;
        }
    }
    for (size_t start = low; start < m_size;) {
        const std::string_view line = lineAt(start);
        if (firstField(line, separator) != key) {
            break;
        }
        found.push_back(line);
        start += line.size() + 1;
    }
    return found;
}

void WordNetLexicon::load() const
{
    std::call_once(m_loaded, [this] {
        bool all = true;
        for (size_t pos = 0; pos < 4; ++pos) {
            // open stands before && so that the remaining files are still opened after one fails.
            all = m_index[pos].open(m_folder / kIndexFiles[pos]) && all;
            // A missing exception file yields no lines and does not affect availability.
            std::ifstream in(m_folder / kExceptionFiles[pos]);
            std::string line;
            while (std::getline(in, line)) {
                std::istringstream fields(line);
                std::string inflected;
                std::string base;
                fields >> inflected;
                while (fields >> base) {
                    m_exceptions[pos].emplace(inflected, base);
                }
            }
        }
        // Optional: without it lookups still give the mask, with counts of zero.
        m_counts.open(m_folder / "cntlist.rev");
        m_available = all;
    });
}

bool WordNetLexicon::isAvailable() const
{
    load();
    return m_available;
}

bool WordNetLexicon::inIndex(PartOfSpeech pos, std::string_view lemma) const
{
    return !m_index[pos].linesWithKey(lemma, ' ').empty();
}

std::vector<std::string> WordNetLexicon::baseForms(PartOfSpeech pos, std::string_view word) const
{
    std::vector<std::string> forms;
    auto add = [&](std::string candidate) {
        if (std::find(forms.begin(), forms.end(), candidate) == forms.end() && inIndex(pos, candidate)) {
            forms.push_back(std::move(candidate));
        }
    };
    add(std::string(word));
    const auto [first, last] = m_exceptions[pos].equal_range(std::string(word));
    for (auto it = first; it != last; ++it) {
        add(it->second);
    }
    for (const Detachment& rule : detachments(pos)) {
        // Strictly longer, so a rule cannot strip the whole word. For the noun "boxes" the rules
        // try "boxe" and then "box", and add keeps those the index holds.
        if (word.size() > rule.suffix.size() && word.substr(word.size() - rule.suffix.size()) == rule.suffix) {
            std::string candidate(word.substr(0, word.size() - rule.suffix.size()));
            candidate.append(rule.ending);
            add(std::move(candidate));
        }
    }
    return forms;
}

void WordNetLexicon::addCounts(std::string_view lemma, Entry& entry) const
{
    for (const std::string_view line : m_counts.linesWithKey(lemma, '%')) {
        const size_t percent = line.find('%');
        const size_t lastSpace = line.rfind(' ');
        if (percent == std::string_view::npos || percent + 1 >= line.size() || lastSpace == std::string_view::npos) {
            continue;
        }
        const int count = std::atoi(std::string(line.substr(lastSpace + 1)).c_str());
        // The digit after '%' is WordNet's sense type; 5 is an adjective satellite, counted with
        // the adjectives. A line "dog%1:05:00:: 1 42" adds 42 to the noun count.
        switch (line[percent + 1]) {
        case '1': entry.counts[kNoun] += count; break;
        case '2': entry.counts[kVerb] += count; break;
        case '3':
        case '5': entry.counts[kAdjective] += count; break;
        case '4': entry.counts[kAdverb] += count; break;
        default: break;
        }
    }
}

WordNetLexicon::Entry WordNetLexicon::lookup(std::string_view word) const
{
    Entry entry;
    load();
    if (!m_available || word.empty()) {
        return entry;
    }
    for (uint8_t pos = 0; pos < 4; ++pos) {
        const auto forms = baseForms(static_cast<PartOfSpeech>(pos), word);
        if (forms.empty()) {
            continue;
        }
        entry.mask |= static_cast<uint8_t>(1u << pos);
        Entry counts;
        addCounts(forms.front(), counts);
        // addCounts fills all parts of speech of the lemma; the others are dropped because their
        // base form may differ.
        entry.counts[pos] = counts.counts[pos];
    }
    return entry;
}

} // namespace velmotransform
