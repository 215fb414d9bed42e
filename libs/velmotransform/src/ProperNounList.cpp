/*
 * Decides whether a word is a name by looking for it among the capitalised entries of a word list
 * that have no lower-case twin. isName triggers load, which reads the file once and then makes
 * several passes over its lines. The set of names holds views into the file's content instead of
 * copies, so that content must stay unchanged once loading is done.
 */
#include "ProperNounList.h"

#include "TextSupport.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <unordered_map>
#include <vector>

namespace velmotransform {

namespace {

bool isAscii(std::string_view text)
{
    // char may be signed, in which case bytes from 0x80 up would be negative and pass the
    // comparison; the cast prevents that.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

std::filesystem::path ProperNounList::defaultFile()
{
    // A variable that is set but empty counts as not set.
    if (const char* file = std::getenv("VELMOTRANSFORM_WORDS_FILE"); file != nullptr && *file != '\0') {
        return file;
    }
    return "/usr/share/dict/american-english";
}

const ProperNounList& ProperNounList::shared()
{
    // The path is settled by the first call; a later change of the environment doesn't affect this
    // list.
    static const ProperNounList list(defaultFile());
    return list;
}

ProperNounList::ProperNounList(std::filesystem::path file) : m_file(std::move(file)) {}

void ProperNounList::load() const
{
    // A file that can't be read also counts as loaded: the names stay empty, isName answers false,
    // and no later call tries again.
    std::call_once(m_loaded, [this] {
        std::ifstream in(m_file, std::ios::binary);
        std::error_code error;
        // The overload with an error code reports a missing file without throwing.
        const auto size = std::filesystem::file_size(m_file, error);
        if (!in || error) {
            return;
        }
        m_content.resize(static_cast<size_t>(size));
        if (!in.read(m_content.data(), static_cast<std::streamsize>(size))) {
            m_content.clear();
            return;
        }
        auto forEachLine = [this](auto&& visit) {
            const std::string_view all(m_content);
            for (size_t start = 0; start < all.size();) {
                size_t end = all.find('\n', start);
                if (end == std::string_view::npos) {
                    end = all.size();
                }
                const std::string_view line = all.substr(start, end - start);
                // Skips empty lines, so visitors may look at line[0], and forms with an apostrophe
                // such as "Anna's".
                if (!line.empty() && line.find('\'') == std::string_view::npos) {
                    visit(line);
                }
                start = end + 1;
            }
        };
        auto startsUpper = [](std::string_view line) {
            return isAscii(line) ? (line[0] >= 'A' && line[0] <= 'Z') : u_isUUppercase(fromUtf8(line).char32At(0)) != 0;
        };

        // Capitalised words by their lower-case form; a word the list also holds in
        // lower case is a common word (Apple, apple) and drops out. Acronyms (ASAP,
        // NASA) are left out: all capitals says nothing of a name.
        size_t capitalisedBytes = 0;
        forEachLine([&](std::string_view line) {
            if (startsUpper(line)) {
                // Reserves twice the bytes of the capitalised lines, as lowering can lengthen a
                // word that isn't ASCII. The buffer must not grow later, because the keys of the
                // map below are views into it.
                capitalisedBytes += 2 * line.size();
            }
        });
        m_lowerForms.reserve(capitalisedBytes);
        std::unordered_map<std::string_view, std::string_view> capitalised;
        forEachLine([&](std::string_view line) {
            if (!startsUpper(line)) {
                return;
            }
            std::string lower;
            if (isAscii(line)) {
                // For ASCII lines this also drops single capital letters.
                if (std::none_of(line.begin(), line.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
                    return;
                }
                lower.assign(line);
                std::transform(lower.begin(), lower.end(), lower.begin(),
                               [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
            } else {
                const icu::UnicodeString word = fromUtf8(line);
                if (word == upperCased(word)) {
                    return;
                }
                lower = toUtf8(lowerCased(word));
            }
            if (m_lowerForms.size() + lower.size() > m_lowerForms.capacity()) {
                return; // keeps the views valid; only unusual case mappings get here
            }
            const size_t at = m_lowerForms.size();
            m_lowerForms.append(lower);
            // If two spellings share a lower-case form, emplace keeps the one that comes first in
            // the list.
            capitalised.emplace(std::string_view(m_lowerForms).substr(at, lower.size()), line);
        });
        // Needs a pass of its own after the capitalised words are gathered, since "apple" may
        // stand before or after "Apple".
        forEachLine([&](std::string_view line) {
            if (!startsUpper(line)) {
                capitalised.erase(line);
            }
        });
        m_names.reserve(capitalised.size());
        for (const auto& [lower, name] : capitalised) {
            m_names.insert(name);
        }
    });
}

bool ProperNounList::isName(std::string_view word) const
{
    // The comparison is exact: with "Anna" in the list, "anna" and "ANNA" are not names.
    load();
    return m_names.count(word) > 0;
}

} // namespace velmotransform
