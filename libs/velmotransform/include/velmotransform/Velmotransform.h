#pragma once

#include <velmotransform/TextTagger.h>
#include <velmotransform/TextTransformer.h>
#include <velmotransform/Transformer.h>

#include <unicode/unistr.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmotransform {

/// The formatter registry: owns the factories of all formatters and runs a
/// chosen set of them over one text. Runs are serialised on the instance.
class Velmotransform {
public:
    struct Registration {
        std::string id;
        TransformerFactory factory;
        LanguageSet languages;
    };

    /// The process-wide registry, created on first use with every built-in formatter.
    /// Any thread.
    static Velmotransform& shared();

    /// The built-in formatters, in the declaration order of `Transformer`.
    static std::vector<Registration> builtInRegistrations();

    /// The steps the set form runs: each member's step in pipeline order, with
    /// `numbers` carrying `digits`.
    static std::vector<TransformStep> steps(const std::set<Transformer>& transformers, bool digits);

    /// The set the application runs over a transcript of a mode whose language
    /// code is `modeLanguage`: the filler formatter, with British spelling for "en-UK".
    static std::set<Transformer> transformersForMode(std::string_view modeLanguage);
    /// The language the application passes for a mode's language code: none for
    /// "auto" (the text's language is recognised), "zh" for "zh-TW", "en" for
    /// "en-UK", otherwise the code itself.
    static std::optional<std::string> languageForMode(std::string_view modeLanguage);

    /// A registry over `registrations`; a later entry with the same id replaces
    /// an earlier one. `tagger` is the single tagger every run uses.
    Velmotransform(std::vector<Registration> registrations, std::unique_ptr<TextTagger> tagger);
    ~Velmotransform();
    Velmotransform(const Velmotransform&) = delete;
    Velmotransform& operator=(const Velmotransform&) = delete;

    /// Runs the set's formatters in pipeline order. Text is UTF-8.
    /// Any thread; blocks while another run of this registry is in progress.
    std::string run(std::string_view text, const std::set<Transformer>& transformers,
                    const std::optional<std::string>& language, bool digits);
    /// Runs the steps exactly in list order. Text is UTF-8. Any thread.
    std::string run(std::string_view text, const std::vector<TransformStep>& steps,
                    const std::optional<std::string>& language);
    /// The same on UTF-16 text (offsets and ranges stay UTF-16). Any thread.
    icu::UnicodeString transform(const icu::UnicodeString& text, const std::vector<TransformStep>& steps,
                                 const std::optional<std::string>& language);

    bool hasEntry(std::string_view id) const;

private:
    struct Entry {
        TransformerFactory factory;
        LanguageSet languages;
    };

    std::map<std::string, Entry, std::less<>> m_factories;
    std::unique_ptr<TextTagger> m_tagger;
    std::mutex m_runMutex;
};

} // namespace velmotransform
