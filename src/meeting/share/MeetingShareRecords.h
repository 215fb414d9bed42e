#pragma once

#include "history/Recording.h"
#include "history/RecordingMetadataParts.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

namespace velm {

/// Who may open a share link; coded as its text, any other text is refused.
enum class MeetingShareAccess { publicAccess, authenticated };
QString shareAccessText(MeetingShareAccess access);
std::optional<MeetingShareAccess> shareAccessFromText(const QString& text);
/// The access a stored link carries; none when absent or not one of the two.
std::optional<MeetingShareAccess> shareAccessOf(const MeetingShareLink& link);
MeetingShareLink withShareAccess(MeetingShareLink link, std::optional<MeetingShareAccess> access);

/// The organisation's share policy, as the share API reports it.
struct MeetingSharePolicy {
    enum class Policy { publicAccess, authenticated, disabled };
    struct Organization {
        QString id;
        QString name;
        std::optional<QString> domain;
        bool operator==(const Organization&) const = default;
    };
    Policy policy = Policy::authenticated;
    std::optional<Organization> organization;
    bool operator==(const MeetingSharePolicy&) const = default;

    /// Strict: none when "policy" is missing or unknown, or a member has the wrong type.
    static std::optional<MeetingSharePolicy> fromJson(const QJsonValue& value);
};

/// What a share link shows.
struct MeetingShareContent {
    QString templateName; ///< Never sent.
    QString summary;      ///< Markdown.
    QString meetingTitle; ///< Trimmed.
    std::optional<QDate> meetingDate;
    QMap<QString, QString> mentionColors; ///< Speaker name to "#RRGGBB".
    bool operator==(const MeetingShareContent&) const = default;
};

/// A share about to be shown in the share sheet; every draft is a new item.
struct MeetingShareDraft {
    QUuid id = QUuid::createUuid();
    Recording recording;
    QString title;
    QString templateIcon;
    std::optional<QString> templateKey;
    MeetingShareContent content;
    /// The link already published for these notes, only while it is live.
    std::optional<MeetingShareLink> existingLink;
};

/// The request body of a create or an update: the content's fields and the
/// access, each optional member left out when absent or empty.
QJsonObject shareRequestBody(const MeetingShareContent& content, std::optional<MeetingShareAccess> access);

/// Strict reader of a link as the create answer carries it: "id", "url" and
/// "expiresAt" required texts, "access" missing, null or one of the two.
std::optional<MeetingShareLink> shareLinkFromAnswer(const QJsonValue& value);
/// The "access" of an update answer; the outer none means the answer does not
/// decode (not an object, or an access of another type or text).
std::optional<std::optional<MeetingShareAccess>> shareUpdateAccessFromAnswer(const QJsonValue& value);

/// An ISO 8601 date and time with a zone ("Z" or ±hh:mm), with or without
/// fractional seconds, as an instant; none for any other text.
std::optional<QDateTime> parseShareExpiry(const QString& text);
/// True when the expiry does not parse or is not later than `now`.
bool isShareExpired(const QString& expiresAt, const QDateTime& now);
inline bool isShareExpired(const MeetingShareLink& link, const QDateTime& now)
{
    return isShareExpired(link.expiresAt, now);
}

} // namespace velm
