/*
 * Hands out one word table per language and kind of number, built from NumericTables on first
 * request and then shared. The three public methods differ only in their map and in the build
 * function they pass to the common lookup, which does the locking.
 */
#include "NumericRegexCache.h"

#include "NumericTables.h"
#include "TextSupport.h"

#include <utility>
#include <vector>

namespace velmotransform {

namespace {

std::shared_ptr<const WordTable> buildPass(const WordTable::Pairs& pairs)
{
    return std::make_shared<const WordTable>(pairs);
}

std::vector<std::pair<icu::UnicodeString, icu::UnicodeString>> unicodePairs(const NumericTables::WordList& list)
{
    std::vector<std::pair<icu::UnicodeString, icu::UnicodeString>> out;
    for (const auto& [word, replacement] : list) {
        out.emplace_back(fromUtf8(word), fromUtf8(replacement));
    }
    return out;
}

} // namespace

NumericRegexCache& NumericRegexCache::shared()
{
    static NumericRegexCache cache;
    return cache;
}

// The lock is held while building, so two threads asking for the same language build it once.
// `build` must not call back into this cache, because the mutex is not recursive.
template <typename Build>
std::shared_ptr<const WordTable> NumericRegexCache::lookup(Cache& cache, std::string_view language, Build build)
{
    std::lock_guard guard(m_lock);
    if (auto it = cache.find(language); it != cache.end()) {
        return it->second;
    }
    std::shared_ptr<const WordTable> pass = build();
    // A missing language is not stored, so each request for it looks in the source table again and
    // returns null.
    if (pass) {
        cache.emplace(std::string(language), pass);
    }
    return pass;
}

std::shared_ptr<const WordTable> NumericRegexCache::ordinals(std::string_view language)
{
    // The lambda runs before lookup returns, so capturing the string_view is enough.
    return lookup(m_ordinalCache, language, [language]() -> std::shared_ptr<const WordTable> {
        const auto& table = NumericTables::ordinals();
        auto it = table.find(language);
        return it == table.end() ? nullptr : buildPass(unicodePairs(it->second));
    });
}

std::shared_ptr<const WordTable> NumericRegexCache::smallWords(std::string_view language)
{
    return lookup(m_smallWordCache, language, [language]() -> std::shared_ptr<const WordTable> {
        const auto& table = NumericTables::smallNumbers();
        auto it = table.find(language);
        if (it == table.end()) {
            return nullptr;
        }
        std::vector<std::pair<icu::UnicodeString, icu::UnicodeString>> pairs;
        // The source table goes from digit to word, and the pairs are turned round here: the word
        // at index 7 is paired with "7".
        for (int digit = 0; digit < 10; ++digit) {
            pairs.emplace_back(fromUtf8(it->second[static_cast<size_t>(digit)]),
                               icu::UnicodeString(static_cast<UChar32>(u'0' + digit)));
        }
        return buildPass(pairs);
    });
}

std::shared_ptr<const WordTable> NumericRegexCache::largeNumbers(std::string_view language)
{
    return lookup(m_largeNumberCache, language, [language]() -> std::shared_ptr<const WordTable> {
        const auto& table = NumericTables::largeNumbers();
        auto it = table.find(language);
        return it == table.end() ? nullptr : buildPass(unicodePairs(it->second));
    });
}

} // namespace velmotransform
