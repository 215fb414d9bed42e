#include "meeting/speakers/MeetingParticipant.h"

#include "util/JsonMembers.h"

#include <array>

namespace velm {

QJsonObject MeetingParticipant::toJson() const
{
    return QJsonObject{{QStringLiteral("name"), name},
                       {QStringLiteral("isMuted"), isMuted},
                       {QStringLiteral("isActiveSpeaker"), isActiveSpeaker}};
}

std::optional<MeetingParticipant> MeetingParticipant::fromJson(const QJsonObject& object)
{
    MeetingParticipant participant;
    if (!readText(object, "name", participant.name) || !readBool(object, "isMuted", participant.isMuted) ||
        !readBool(object, "isActiveSpeaker", participant.isActiveSpeaker))
        return std::nullopt;
    return participant;
}

std::optional<MeetingParticipant> MeetingParticipant::fromAccessibilityDescription(const QString& description)
{
    const QStringList pieces = description.split(QLatin1Char(','));
    const auto name = cleanParticipantName(pieces.value(0).trimmed());
    if (!name)
        return std::nullopt;
    MeetingParticipant participant{*name, false, false};
    for (const QString& piece : pieces) {
        const QString lowered = piece.trimmed().toLower();
        if (lowered == QLatin1String("computer audio muted") || lowered == QLatin1String("no audio connected"))
            participant.isMuted = true;
        if (lowered == QLatin1String("active speaker"))
            participant.isActiveSpeaker = true;
    }
    return participant;
}

namespace {

/// Without control and format characters; line breaks stay, so that a text
/// of several lines is still refused below.
QString withoutInvisibleCharacters(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            kept += c;
            continue;
        }
        switch (c.category()) {
        case QChar::Other_Control: kept += QLatin1Char(' '); break;
        case QChar::Other_Format: break;
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph: kept += QLatin1Char('\n'); break;
        default: kept += c;
        }
    }
    return kept;
}

} // namespace

std::optional<QString> cleanParticipantName(const QString& text)
{
    static const std::array<QLatin1String, 5> suffixes{QLatin1String(" (Guest)"), QLatin1String(" (Unverified)"),
                                                       QLatin1String(" (External)"), QLatin1String(" (You)"),
                                                       QLatin1String(" (you)")};
    static const std::array<QLatin1String, 14> refused{QLatin1String("you"),
                                                       QLatin1String("someone"),
                                                       QLatin1String("nobody"),
                                                       QLatin1String("presenting"),
                                                       QLatin1String("presentation"),
                                                       QLatin1String("muted"),
                                                       QLatin1String("unmuted"),
                                                       QLatin1String("more options"),
                                                       QLatin1String("reframe"),
                                                       QLatin1String("backgrounds and effects"),
                                                       QLatin1String("microphone off"),
                                                       QLatin1String("microphone on"),
                                                       QLatin1String("video off"),
                                                       QLatin1String("video on")};
    QString name = withoutInvisibleCharacters(text).trimmed();
    for (const QLatin1String& suffix : suffixes)
        if (name.endsWith(suffix))
            name.chop(suffix.size());
    if (name.isEmpty())
        return std::nullopt;
    const QString lowered = name.toLower();
    for (const QLatin1String& word : refused)
        if (lowered == word)
            return std::nullopt;
    if (name.contains(QChar(0x2026)) || name.endsWith(QLatin1String("...")) || name.contains(QLatin1Char('\n')) ||
        name.contains(QLatin1Char('\r')) || name.size() > kMaxParticipantNameLength ||
        lowered.startsWith(QLatin1String("more options for ")))
        return std::nullopt;
    return name;
}

QString rosterLogLine(const QList<MeetingParticipant>& participants)
{
    QStringList parts;
    for (const MeetingParticipant& participant : participants)
        parts << participant.name + (participant.isActiveSpeaker ? QStringLiteral(" *speaking*") : QString()) +
                     (participant.isMuted ? QStringLiteral(" (muted)") : QString());
    return parts.join(QStringLiteral(", "));
}

} // namespace velm
