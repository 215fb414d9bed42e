#pragma once

#include "modes/Settings.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace velm {

/// What the rule-based formatters are asked to run: filler-word removal
/// always, British spelling for "en-UK"; in the given language, or
/// recognising it when none.
struct FormatterRequest {
    bool britishSpelling = false;
    std::optional<QString> languageCode;
    bool operator==(const FormatterRequest&) const = default;
};

/// Runs the text formatters; supplied by the caller that owns them.
using TranscriptFormatter = std::function<QString(const QString& text, const FormatterRequest& request)>;

/// The mode's settings the filters read.
struct PostFilterOptions {
    bool literalPunctuation = false;
    QString modeLanguage;
    QList<Replacement> replacements;
};

/// The fixed chain a dictation result passes before it is delivered:
/// hallucinations, sound descriptions, spoken punctuation, formatters and the
/// user's replacement rules. Plain functions; any thread.
namespace TranscriptPostFilters {

/// Whole transcripts speech models are known to produce from silence.
const QStringList& commonHallucinations();

/// The whole chain. Without a formatter the formatter step is skipped.
QString apply(const QString& text, const PostFilterOptions& options, const TranscriptFormatter& formatter = {});

/// Removes bracketed, parenthesised and asterisk-enclosed sound descriptions
/// ("[Music]", "(laughs)", "*coughs*") and a leading "- ". Dictated text in
/// brackets or asterisks stays.
QString removeSoundDescriptions(const QString& text);

/// Turns spoken punctuation words into symbols after dropping the
/// recogniser's own sentence punctuation. Decimal points, thousands
/// separators and dots or commas inside words ("3.5", "1,000",
/// "example.com") and every "/" stay.
QString applyLiteralPunctuation(const QString& text);

/// The formatter request for a mode's language.
FormatterRequest formatterRequest(const QString& modeLanguage);

} // namespace TranscriptPostFilters

/// Applies replacement rules in order: whole words, case-insensitive, the
/// original and the replacement both taken literally. Rules with an empty
/// original are skipped.
QString applyReplacements(const QList<Replacement>& replacements, const QString& text);

} // namespace velm
