#pragma once

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace velm {

/// A named set of note-writing instructions for a meeting's language model.
/// The key is the template's identity and the stem of its file name.
struct MeetingTemplate {
    QString key;
    QString name;
    QString iconName;
    QString description;
    QString prompt;
    qint64 version = 1;
    bool isStarred = true;
    /// Never stored under its own name: a built-in template whose prompt the
    /// user replaced (its file then has a "prompt" member).
    bool hasPromptOverride = false;

    bool operator==(const MeetingTemplate&) const = default;

    /// None when "key" or "name" is missing or a member has the wrong JSON
    /// type; null members count as absent, unknown members are ignored.
    static std::optional<MeetingTemplate> fromJson(const QJsonObject& object);
    /// A built-in key keeps only what the user can change; other keys store
    /// every field.
    QJsonObject toJson() const;

    /// The built-in templates; the first is the default.
    static const QList<MeetingTemplate>& builtIns();
    static const QSet<QString>& builtInKeys();
    /// Written once as ordinary template files.
    static const QList<MeetingTemplate>& starters();
    /// Starters earlier versions shipped: read as not starred by default.
    static const QSet<QString>& retiredStarterKeys();
    /// Prompts earlier versions shipped for a starter, compared whole.
    static QStringList legacyStarterPrompts(const QString& starterKey);

    static QString summaryPrompt();
    static QString actionItemsPrompt();
    static QString emailFollowUpPrompt();
    static QString earlierActionItemsPrompt();

    /// The translated shipped names; any other name, or a shipped name under
    /// another template's key, is shown as typed.
    static QString localizedName(const QString& name, const std::optional<QString>& key = std::nullopt);
    /// The translated shipped descriptions; any other text unchanged.
    static QString localizedDescription(const QString& description);
};

} // namespace velm
