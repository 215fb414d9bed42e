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
    QStringList vocabulary;
    QList<Replacement> replacements;
    QStringList modeKeys;
    QStringList favoriteModelIDs;

    bool operator==(const Settings&) const = default;

    /// The settings a new installation starts with.
    static Settings defaults();

    QJsonObject toJson() const;
    /// Missing or null keys give empty lists; the vocabulary loses exact
    /// repeats. Throws a DomainError for a wrong type or an incomplete rule.
    static Settings fromJson(const QJsonValue& value);

    /// Adds a trimmed rule unless a side is empty or the same pair exists.
    bool addReplacement(const Replacement& replacement);
};

/// Operations over plain values, applied in place by the vocabulary page.
namespace SettingsEdits {
/// Appends the trimmed term unless it is empty or already listed.
bool appendVocabularyTerm(const QString& term, QStringList& list);
/// Replaces the first occurrence of `oldTerm` unless `newTerm` is empty,
/// unchanged or already listed.
bool replaceVocabularyTerm(const QString& oldTerm, const QString& newTerm, QStringList& list);

struct ImportResult {
    Settings settings;
    int added = 0;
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
