#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <optional>

namespace velm {

/// The record the hook program writes into the agent inbox and that the
/// agent-update and agent-dismiss links carry.
struct AgentInboxPayload {
    enum class Kind { update, dismiss };

    Kind kind = Kind::update;
    std::optional<QString> sessionId;
    std::optional<QString> requestId;
    std::optional<QString> agent;
    std::optional<QString> status;
    std::optional<QString> summary;
    std::optional<QString> message;
    std::optional<QString> messageFile;
    std::optional<QString> responseFile;
    std::optional<QString> cwd;
    std::optional<QString> project;
    std::optional<QString> branch;
    std::optional<QString> title;
    std::optional<qint32> hookPid;

    /// Decodes the inbox file's JSON. None, with the reason in `error`, when
    /// "kind" is missing or unknown or a member has the wrong type.
    static std::optional<AgentInboxPayload> fromJson(const QByteArray& json, QString* error = nullptr);
    /// Reads an agent link's query items into the fields of the same names
    /// ("pid" into `hookPid`); each value is percent-decoded once more, and kept
    /// as it is when that second decoding is not valid. None when the link has
    /// no query items.
    static std::optional<AgentInboxPayload> fromLink(const QUrl& link, Kind kind);

    static QString kindName(Kind kind)
    {
        return kind == Kind::dismiss ? QStringLiteral("dismiss") : QStringLiteral("update");
    }
    bool operator==(const AgentInboxPayload&) const = default;
};

/// Strict percent-decoding: every "%" must start two hexadecimal digits and
/// the bytes must be valid UTF-8. None otherwise.
std::optional<QString> strictPercentDecoded(const QString& text);

} // namespace velm
