#pragma once

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <variant>

namespace velm {

/// A text replacement rule.
struct Replacement {
    QString id; ///< New rules take a new upper-case UUID.
    QString original;
    QString with;

    bool operator==(const Replacement&) const = default;

    /// A rule with a new id.
    static Replacement make(const QString& original, const QString& with);
    QJsonObject toJson() const;
    /// All three keys are required; throws a DomainError otherwise.
    static Replacement fromJson(const QJsonValue& value);
};

/// The user's text settings, stored as settings/settings.json.
struct Settings {
    /// The longest word (or replaced phrase) an edit or an import stores, in
    /// UTF-16 units: a vocabulary entry is a name or a term, and a longer one
    /// is a pasted paragraph that only slows the list and the prompt.
    static constexpr qsizetype kMaxWordLength = 200;
    /// The longest replacement text: room for a link or a signature snippet.
    static constexpr qsizetype kMaxReplacementLength = 1000;

    QStringList vocabulary;
    QList<Replacement> replacements;
    QStringList modeKeys;
    QStringList favoriteModelIDs;

    bool operator==(const Settings&) const = default;

    /// The settings a new installation starts with.
    static Settings defaults();

    QJsonObject toJson() const;
    /// The size of settings.json holding these settings, exactly as written.
    /// Any thread; encodes the whole value.
    qint64 storedSize() const;
    /// Missing or null keys give empty lists; the vocabulary loses exact
    /// repeats. Throws a DomainError for a wrong type or an incomplete rule.
    static Settings fromJson(const QJsonValue& value);

    /// Adds a cleaned, trimmed rule unless a side is empty or too long, or
    /// the same pair exists.
    bool addReplacement(const Replacement& replacement);
};

/// Operations over plain values, applied in place by the vocabulary page.
namespace SettingsEdits {
/// How an entry keeps its line breaks.
enum class LineBreaks {
    /// A word or a replaced phrase is one line: tabs and line breaks become
    /// spaces.
    flatten,
    /// A replacement text may span lines: CR LF, CR and the other line
    /// breaks become LF; tabs stay.
    keep,
};
/// The text without the characters no entry should hold: control
/// characters (NUL, ESC, ...), bidirectional controls (U+202E, ...) and
/// invisible zero-width characters (U+200B, U+2060, U+FEFF). They end up in
/// the transcription prompt and the pasted text, where they are invisible
/// or reorder what the user sees. The zero-width joiner and non-joiner stay:
/// emoji sequences and Persian and Indic spelling need them.
QString cleanedEntry(const QString& text, LineBreaks lineBreaks);
/// Appends the cleaned, trimmed term unless it is empty, longer than
/// Settings::kMaxWordLength or already listed.
bool appendVocabularyTerm(const QString& term, QStringList& list);
/// Replaces the first occurrence of `oldTerm` with the cleaned `newTerm`
/// unless that is empty, too long, unchanged or already listed.
bool replaceVocabularyTerm(const QString& oldTerm, const QString& newTerm, QStringList& list);

struct ImportResult {
    Settings settings;
    int added = 0;
    /// Repeats, empty entries and entries over the length limits.
    int skipped = 0;
};
ImportResult mergeVocabularyImport(const QStringList& words, const QList<Replacement>& replacements, Settings settings);
} // namespace SettingsEdits

/// One row of the vocabulary page: a word or a replacement rule.
struct SettingsTextItem {
    std::variant<QString, Replacement> value;

    bool operator==(const SettingsTextItem&) const = default;

    bool isVocabulary() const { return std::holds_alternative<QString>(value); }
    /// "vocab-" + word, or the rule's id.
    QString id() const;
    /// Words, then rules, sorted stably by their lower-cased text.
    static QList<SettingsTextItem> items(const QStringList& vocabulary, const QList<Replacement>& replacements);
};

} // namespace velm

Q_DECLARE_METATYPE(velm::Settings)
