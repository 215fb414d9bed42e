#pragma once

// What held.json holds, shared by the copy's writer and its put-back.

#include <QByteArray>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velm::spill {

inline constexpr auto kMeetingKey = "meeting";
inline constexpr auto kFolderKey = "folder";
inline constexpr auto kAudioOffsetKey = "audioOffset";
inline constexpr auto kAudioHeldKey = "audioHeld";
inline constexpr auto kAudioCopiedKey = "audioCopied";
inline constexpr auto kRecordHeldKey = "recordHeld";
inline constexpr auto kRecordCopiedKey = "recordCopied";
inline constexpr auto kEndedKey = "ended";
inline constexpr auto kSamplesGivenKey = "samplesGiven";
/// meta.json when the record's copy began: {"exists", "size", "sha256"}.
inline constexpr auto kRecordBaseKey = "recordBase";
/// The members the copy changes, each with its hash in that meta.json.
inline constexpr auto kHeldMembersKey = "heldMembers";

/// A member's value, hashed; empty for a member that is not there.
inline QByteArray memberHash(const QJsonObject& record, const QString& key)
{
    if (!record.contains(key))
        return {};
    const QByteArray text = QJsonDocument(QJsonArray{record.value(key)}).toJson(QJsonDocument::Compact);
    return QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex().left(16);
}

inline QByteArray fileHash(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

} // namespace velm::spill
