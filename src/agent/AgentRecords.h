#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace velm {

/// One request of a coding agent (one hook invocation) as the application
/// keeps it. Keyed everywhere by `requestId`.
struct AgentSession {
    QString agent;
    QString sessionId;
    QString requestId;
    QString lastMessage;
    QString summary;
    QDateTime timestamp;
    QString status;
    std::optional<QString> responseFile;
    std::optional<QString> cwd;
    std::optional<QString> project;
    std::optional<QString> branch;
    std::optional<QString> title;
    /// The hook process that waits for the answer, when the payload named it.
    std::optional<qint32> hookPid;
    /// The stored text was cut to its start (see storedForm()).
    bool lastMessageCut = false;
    bool summaryCut = false;

    /// The most of the agent's texts a stored record keeps, in UTF-16 units.
    static constexpr qsizetype kStoredMessageLength = 8 * 1024;
    static constexpr qsizetype kStoredSummaryLength = 1024;

    const QString& id() const { return requestId; }
    /// The record as sessions.json keeps it: a long message or summary is cut
    /// to its start, ends in an ellipsis and is flagged as cut.
    AgentSession storedForm() const;
    /// None when a required member is missing or of the wrong type.
    static std::optional<AgentSession> fromJson(const QJsonObject& object);
    QJsonObject toJson() const;
    bool operator==(const AgentSession&) const = default;
};

/// What the displayed request is.
enum class AgentStatus { idle, completed, error, permissionNeeded, sending };

/// One permission request of an agent tool, read from the request's text.
struct PermissionData {
    struct Suggestion {
        QString label;
        std::optional<QString> behavior;
        std::optional<QString> tool;
        std::optional<QList<QMap<QString, QString>>> rules;
        QString id() const { return label + u'|' + behavior.value_or(QString()); }
        bool operator==(const Suggestion&) const = default;
    };

    std::optional<QString> permissionId;
    QString toolName;
    QString summary;
    QString details;
    std::optional<QList<Suggestion>> suggestions;
    std::optional<QString> context;

    static std::optional<PermissionData> fromJson(const QJsonObject& object);
    /// The choices the reply screen offers: the agent's own, else Yes and No.
    QList<Suggestion> effectiveSuggestions() const;
    bool operator==(const PermissionData&) const = default;
};

struct ElicitationOption {
    QString label;
    std::optional<QString> description;
    bool operator==(const ElicitationOption&) const = default;
};

struct ElicitationQuestion {
    QString question;
    std::optional<QString> header;
    QList<ElicitationOption> options;
    std::optional<bool> multiSelect;
    bool operator==(const ElicitationQuestion&) const = default;
};

/// A set of questions an agent asks the user.
struct ElicitationData {
    QList<ElicitationQuestion> questions;
    std::optional<QString> context;

    static std::optional<ElicitationData> fromJson(const QJsonObject& object);
    bool operator==(const ElicitationData&) const = default;
};

/// Seconds since 2001-01-01 00:00:00 UTC, the stored form of the agent files.
double referenceSeconds(const QDateTime& time);
QDateTime fromReferenceSeconds(double seconds);

} // namespace velm
