#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace velm {

/// One person of a call as the meeting application shows them.
struct MeetingParticipant {
    QString name;
    bool isMuted = false;
    bool isActiveSpeaker = false;

    bool operator==(const MeetingParticipant&) const = default;

    QJsonObject toJson() const;
    /// All three keys are required.
    static std::optional<MeetingParticipant> fromJson(const QJsonObject& object);
    /// A tile's description: a name, then comma-separated states ("computer
    /// audio muted", "no audio connected", "active speaker").
    static std::optional<MeetingParticipant> fromAccessibilityDescription(const QString& description);
};

/// Names longer than this are no names.
inline constexpr int kMaxParticipantNameLength = 150;

/// The participant name a text of another application holds, or none when
/// it is no name (a control label, an ellipsis, too long, several lines).
/// Control and format characters (bidirectional overrides, zero-width
/// marks) are removed first: the name is outside input.
std::optional<QString> cleanParticipantName(const QString& text);

/// "Name *speaking* (muted), ..." for the debug log.
QString rosterLogLine(const QList<MeetingParticipant>& participants);

} // namespace velm
