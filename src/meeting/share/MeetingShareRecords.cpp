/*
 * Converts between the share API's JSON and the records the application uses, and decides when a
 * link has expired. Readers are strict: a value of the wrong shape yields none for the whole
 * record instead of a partly filled one. Access is kept as text in a link and as an enum
 * elsewhere, and the first functions translate between the two. MeetingShareService builds its
 * request bodies here and passes parsed answers back for reading. The functions hold no changing
 * state and take the current time as an argument.
 */
#include "meeting/share/MeetingShareRecords.h"

#include "util/JsonMembers.h"

#include <QJsonValue>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUrl>

namespace velm {

QString shareAccessText(MeetingShareAccess access)
{
    return access == MeetingShareAccess::publicAccess ? QStringLiteral("public") : QStringLiteral("authenticated");
}

// The inverse of shareAccessText. The comparison is exact, so "Public" gives none.
std::optional<MeetingShareAccess> shareAccessFromText(const QString& text)
{
    if (text == QLatin1String("public"))
        return MeetingShareAccess::publicAccess;
    if (text == QLatin1String("authenticated"))
        return MeetingShareAccess::authenticated;
    return std::nullopt;
}

std::optional<MeetingShareAccess> shareAccessOf(const MeetingShareLink& link)
{
    return link.access ? shareAccessFromText(*link.access) : std::nullopt;
}

// Works on its own copy of the link, so the caller's stays as it was. Passing none clears an
// access the link already had.
MeetingShareLink withShareAccess(MeetingShareLink link, std::optional<MeetingShareAccess> access)
{
    link.access = access ? std::optional(shareAccessText(*access)) : std::nullopt;
    return link;
}

// Gives none on failure, so the caller can tell an unreadable answer from a real policy; the
// struct's default policy is not used as a fallback.
std::optional<MeetingSharePolicy> MeetingSharePolicy::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    QString policyText;
    if (!readText(object, "policy", policyText))
        return std::nullopt;
    MeetingSharePolicy policy;
    if (policyText == QLatin1String("public"))
        policy.policy = Policy::publicAccess;
    else if (policyText == QLatin1String("authenticated"))
        policy.policy = Policy::authenticated;
    else if (policyText == QLatin1String("disabled"))
        policy.policy = Policy::disabled;
    else
        return std::nullopt;
    // A missing or null organisation is fine and leaves the member empty, but a value of another
    // type refuses the whole policy.
    const QJsonValue organization = object.value(QLatin1String("organization"));
    if (organization.isUndefined() || organization.isNull())
        return policy;
    if (!organization.isObject())
        return std::nullopt;
    Organization decoded;
    const QJsonObject members = organization.toObject();
    if (!readText(members, "id", decoded.id) || !readText(members, "name", decoded.name) ||
        !readOptionalText(members, "domain", decoded.domain))
        return std::nullopt;
    policy.organization = std::move(decoded);
    return policy;
}

// templateName is not copied into the body, in keeping with its note in the header.
QJsonObject shareRequestBody(const MeetingShareContent& content, std::optional<MeetingShareAccess> access)
{
    QJsonObject body{{QStringLiteral("summary"), content.summary},
                     {QStringLiteral("meetingTitle"), content.meetingTitle}};
    if (content.meetingDate)
        body.insert(QStringLiteral("meetingDate"), content.meetingDate->toString(QStringLiteral("yyyy-MM-dd")));
    if (!content.mentionColors.isEmpty()) {
        QJsonObject colors;
        for (auto it = content.mentionColors.cbegin(); it != content.mentionColors.cend(); ++it)
            colors.insert(it.key(), it.value());
        body.insert(QStringLiteral("mentionColors"), colors);
    }
    // With no access given the key is absent rather than null; content updates in the background
    // rely on this to leave access unmentioned.
    if (access)
        body.insert(QStringLiteral("access"), shareAccessText(*access));
    return body;
}

namespace {

/// A missing or null access is none; anything but the two texts fails.
bool readAccess(const QJsonObject& object, std::optional<MeetingShareAccess>& out)
{
    std::optional<QString> text;
    if (!readOptionalText(object, "access", text))
        return false;
    // Resets `out` explicitly, so a value the caller had there does not pass for the answer's.
    if (!text) {
        out.reset();
        return true;
    }
    // An unknown text leaves `out` empty, and the return value then reports failure instead of a
    // missing access.
    out = shareAccessFromText(*text);
    return out.has_value();
}

} // namespace

// Checks the form of the answer only. The expiry stays unparsed text, and whether the address
// belongs to the web app is tested later by MeetingShareService::validateCreated.
std::optional<MeetingShareLink> shareLinkFromAnswer(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    QString id;
    MeetingShareLink link;
    std::optional<MeetingShareAccess> access;
    if (!readText(object, "id", id) || !readText(object, "url", link.url) ||
        !readText(object, "expiresAt", link.expiresAt) || !readAccess(object, access))
        return std::nullopt;
    // Text that is not a UUID becomes the null id, which the check below refuses.
    link.id = QUuid::fromString(id);
    // An address without a scheme, such as "/share/x", is relative and refused.
    const QUrl url(link.url, QUrl::StrictMode);
    if (link.id.isNull() || !url.isValid() || url.isRelative())
        return std::nullopt;
    return withShareAccess(std::move(link), access);
}

std::optional<std::optional<MeetingShareAccess>> shareUpdateAccessFromAnswer(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    std::optional<MeetingShareAccess> access;
    if (!readAccess(value.toObject(), access))
        return std::nullopt;
    // Returning an empty `access` still fills the outer optional: "{}" gives a value holding none,
    // while an unknown access text gives the outer none above.
    return access;
}

std::optional<QDateTime> parseShareExpiry(const QString& text)
{
    // Date and time in full, optional fraction, and a zone that must be given.
    static const QRegularExpression form(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?(?:(Z)|([+-])(\d{2}):(\d{2}))$)"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // Safe to convert without a check for non-digits, since the groups it is used on hold two or
    // four digits by the pattern.
    const auto number = [&](int group) { return match.capturedView(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    int milliseconds = 0;
    if (match.hasCaptured(7)) {
        // Pads to three digits and cuts the rest without rounding: "5" becomes 500 milliseconds,
        // "05" becomes 50 and "123456" becomes 123.
        const QString fraction = (match.captured(7) + QStringLiteral("00")).left(3);
        milliseconds = fraction.toInt();
    }
    const QTime time(number(4), number(5), number(6), milliseconds);
    // The pattern checks digits, not ranges; a 30 February, an hour of 24 or a second of 60 is
    // turned away here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int offsetSeconds = 0;
    // Group 8 is the "Z"; without it the pattern guarantees a sign, hours and minutes.
    if (!match.hasCaptured(8)) {
        const int hours = number(10);
        const int minutes = number(11);
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = (hours * 3600 + minutes * 60) * (match.capturedView(9) == u'-' ? -1 : 1);
    }
    // The offset is subtracted to reach UTC: 12:00 at +02:00 has an offset of 7200 seconds and
    // gives 10:00 UTC.
    return QDateTime(date, time, QTimeZone::utc()).addSecs(-offsetSeconds);
}

// Unreadable text counts as expired, and so does an expiry exactly equal to `now`.
bool isShareExpired(const QString& expiresAt, const QDateTime& now)
{
    const std::optional<QDateTime> instant = parseShareExpiry(expiresAt);
    return !instant || *instant <= now;
}

} // namespace velm
