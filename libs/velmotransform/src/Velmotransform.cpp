/*
 * Runs text through a list of transform steps, each handled by a formatter looked up in a registry
 * of factories by id. The run() overloads convert from and to UTF-8 around transform(), which
 * decides on the language once, skips steps that do not support it and feeds each formatter the
 * result of the one before. A single tagger is shared by all steps and must hold the current text
 * before each of them, so a mutex lets one transformation run at a time per object. Static helpers
 * turn sets and mode languages into steps and language codes.
 */
#include <velmotransform/Velmotransform.h>

#include "AICleanupTransformer.h"
#include "AddressFormatter.h"
#include "AmericanSpellingFormatter.h"
#include "BritishSpellingFormatter.h"
#include "CurrencyFormatter.h"
#include "DateTransformer.h"
#include "EmailFormatter.h"
#include "EmojiFormatter.h"
#include "EnglishTagger.h"
#include "FillerWordTransformer.h"
#include "LanguageRecognizer.h"
#include "ListFormatter.h"
#include "LowercaseTransformer.h"
#include "NumericTransformer.h"
#include "ParagraphTransformer.h"
#include "PhoneFormatter.h"
#include "ProfanitySoftener.h"
#include "PunctuationDictation.h"
#include "TextSupport.h"
#include "TimeFormatter.h"
#include "URLFormatter.h"

#include <cstdio>

namespace velmotransform {

namespace {

// Works for a class with a static kId, a static languages() and a default constructor. The factory
// makes a new object on every call.
template <typename Formatter> Velmotransform::Registration registration()
{
    return {std::string(Formatter::kId), [] { return std::make_unique<Formatter>(); }, Formatter::languages()};
}

// A set supports a language when it is empty, holds the code, or holds the
// code's base language ("de" for "de-CH", "en" for "en-GB").
bool supports(const LanguageSet& languages, const std::string& language)
{
    if (languages.empty() || languages.count(language) > 0) {
        return true;
    }
    // Cuts at the first separator, so "zh-Hant-TW" is tried as "zh". It works in one direction
    // only: a set holding just "de-CH" does not support "de".
    const size_t dash = language.find_first_of("-_");
    return dash != std::string::npos && languages.count(std::string_view(language).substr(0, dash)) > 0;
}

} // namespace

// Created on first use and shared by the whole process, so callers from different threads wait for
// each other in transform().
Velmotransform& Velmotransform::shared()
{
    static Velmotransform registry(builtInRegistrations(), std::make_unique<EnglishTagger>());
    return registry;
}

std::vector<Velmotransform::Registration> Velmotransform::builtInRegistrations()
{
    // Declaration order of Transformer.
    return {
        registration<FillerWordTransformer>(),
        registration<PunctuationDictation>(),
        registration<AICleanupTransformer>(),
        registration<ProfanitySoftener>(),
        registration<ParagraphTransformer>(),
        registration<ListFormatter>(),
        registration<LowercaseTransformer>(),
        registration<TimeFormatter>(),
        registration<DateTransformer>(),
        registration<CurrencyFormatter>(),
        registration<PhoneFormatter>(),
        registration<EmailFormatter>(),
        registration<URLFormatter>(),
        registration<AddressFormatter>(),
        registration<NumericTransformer>(),
        registration<EmojiFormatter>(),
        registration<AmericanSpellingFormatter>(),
        registration<BritishSpellingFormatter>(),
    };
}

// A std::set iterates in enum order, so the steps run in declaration order however the set was
// filled: {url, fillerWords} removes fillers first. `digits` affects only the numbers step.
std::vector<TransformStep> Velmotransform::steps(const std::set<Transformer>& transformers, bool digits)
{
    std::vector<TransformStep> out;
    out.reserve(transformers.size());
    for (Transformer transformer : transformers) {
        out.push_back(transformer == Transformer::numbers ? TransformStep::numbers(digits) : step(transformer));
    }
    return out;
}

// Filler removal is part of every mode; only the exact code "en-UK" adds British spelling.
std::set<Transformer> Velmotransform::transformersForMode(std::string_view modeLanguage)
{
    std::set<Transformer> set = {Transformer::fillerWords};
    if (modeLanguage == "en-UK") {
        set.insert(Transformer::britishSpelling);
    }
    return set;
}

// No value for "auto" makes transform() detect the language. The two special codes are reduced to
// their base language, and others pass through unchanged.
std::optional<std::string> Velmotransform::languageForMode(std::string_view modeLanguage)
{
    if (modeLanguage == "auto") {
        return std::nullopt;
    }
    if (modeLanguage == "zh-TW") {
        return "zh";
    }
    if (modeLanguage == "en-UK") {
        return "en";
    }
    return std::string(modeLanguage);
}

Velmotransform::Velmotransform(std::vector<Registration> registrations, std::unique_ptr<TextTagger> tagger)
    : m_tagger(std::move(tagger))
{
    // The vector was taken by value, so its entries can be moved from. If an id occurs twice, the
    // later registration replaces the earlier one.
    for (Registration& entry : registrations) {
        m_factories.insert_or_assign(std::move(entry.id), Entry{std::move(entry.factory), std::move(entry.languages)});
    }
}

Velmotransform::~Velmotransform() = default;

bool Velmotransform::hasEntry(std::string_view id) const
{
    return m_factories.find(id) != m_factories.end();
}

std::string Velmotransform::run(std::string_view text, const std::set<Transformer>& transformers,
                                const std::optional<std::string>& language, bool digits)
{
    return toUtf8(transform(fromUtf8(text), steps(transformers, digits), language));
}

std::string Velmotransform::run(std::string_view text, const std::vector<TransformStep>& steps,
                                const std::optional<std::string>& language)
{
    return toUtf8(transform(fromUtf8(text), steps, language));
}

icu::UnicodeString Velmotransform::transform(const icu::UnicodeString& text, const std::vector<TransformStep>& steps,
                                             const std::optional<std::string>& language)
{
    // Held to the end because the tagger's text is shared state; a second run in between would
    // replace it under a formatter.
    std::lock_guard guard(m_runMutex);
    TransformContext context{*m_tagger, false, language, text};
    m_tagger->setString(text);
    // A language given by the caller wins. Detection looks at the original text once, so later
    // steps are judged by the same language even after the text has changed.
    if (!context.language) {
        context.language = LanguageRecognizer::dominantLanguage(text);
    }
    if (steps.empty()) {
        return text;
    }

    icu::UnicodeString current = text;
    for (const TransformStep& step : steps) {
        const std::string_view id = registryId(step.transformer);
        auto it = m_factories.find(id);
        if (it == m_factories.end()) {
            // A missing registration is reported and the remaining steps still run. The length is
            // passed explicitly because a string_view need not end in a null character.
            std::printf("⚠️ No transformer registered for id '%.*s'\n", static_cast<int>(id.size()), id.data());
            std::fflush(stdout);
            continue;
        }
        // With no known language nothing is skipped. For "de-CH" a formatter limited to "de" runs,
        // and one limited to "en" does not.
        if (context.language && !supports(it->second.languages, *context.language)) {
            continue;
        }
        // Set anew for every step, so digit output requested for numbers does not carry over to
        // the next formatter.
        context.digits = step.transformer == Transformer::numbers && step.digits;
        std::unique_ptr<TextTransformer> formatter = it->second.factory();
        current = formatter->transform(current, context);
        // Keeps the tagger on the text that the next step will receive; without it, tags would
        // refer to positions in the previous version.
        m_tagger->setString(current);
    }
    return current;
}

} // namespace velmotransform
