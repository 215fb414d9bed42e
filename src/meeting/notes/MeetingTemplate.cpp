/*
 * Turns meeting templates into JSON and back, and holds the tables of templates the application
 * ships. The three member readers tell an absent member from one of the wrong type, so `fromJson`
 * can keep a default for the first and reject the whole template for the second. `toJson` and
 * `fromJson` treat built-in keys specially: a built-in's file holds just its differences from the
 * table, and the presence of a prompt there marks an override. The two localizing functions match
 * shipped texts by exact comparison, so their literals must stay equal to those in the tables.
 */
#include "meeting/notes/MeetingTemplate.h"

#include <QCoreApplication>
#include <QJsonValue>

#include <cmath>

namespace velm {

namespace {

// Three outcomes rather than a bool, because an optional member may be missing but may not have
// the wrong type.
enum class Member { absent, present, wrongType };

/// A string member; null counts as absent.
Member readString(const QJsonObject& object, const QString& name, QString& into)
{
    const QJsonValue value = object.value(name);
    if (value.isUndefined() || value.isNull())
        return Member::absent;
    if (!value.isString())
        return Member::wrongType;
    into = value.toString();
    return Member::present;
}

// Writes `into` only when the member is present, so an absent "version" leaves the field's default
// of 1. A value of 3 is read as 3, while 1.5 differs from its floor and counts as the wrong type.
Member readInteger(const QJsonObject& object, const QString& name, qint64& into)
{
    const QJsonValue value = object.value(name);
    if (value.isUndefined() || value.isNull())
        return Member::absent;
    if (!value.isDouble())
        return Member::wrongType;
    const double number = value.toDouble();
    // Integers beyond 2^53 are not exact in a double; refuse rather than round.
    if (!std::isfinite(number) || std::floor(number) != number || std::abs(number) > 9007199254740992.0)
        return Member::wrongType;
    into = qint64(number);
    return Member::present;
}

Member readBool(const QJsonObject& object, const QString& name, bool& into)
{
    const QJsonValue value = object.value(name);
    if (value.isUndefined() || value.isNull())
        return Member::absent;
    if (!value.isBool())
        return Member::wrongType;
    into = value.toBool();
    return Member::present;
}

} // namespace

std::optional<MeetingTemplate> MeetingTemplate::fromJson(const QJsonObject& object)
{
    MeetingTemplate result;
    if (readString(object, QStringLiteral("key"), result.key) != Member::present)
        return std::nullopt;
    if (readString(object, QStringLiteral("name"), result.name) != Member::present)
        return std::nullopt;
    // Optional members: absent ones leave the field empty, and just a wrong type rejects the
    // template.
    if (readString(object, QStringLiteral("iconName"), result.iconName) == Member::wrongType ||
        readString(object, QStringLiteral("description"), result.description) == Member::wrongType)
        return std::nullopt;
    // The outcome is kept, not just tested, because the override flag below depends on whether the
    // member was there at all.
    const Member prompt = readString(object, QStringLiteral("prompt"), result.prompt);
    if (prompt == Member::wrongType)
        return std::nullopt;
    if (readInteger(object, QStringLiteral("version"), result.version) == Member::wrongType)
        return std::nullopt;
    // The default depends on the key, so this must follow the reading of "key" and precede that of
    // "isStarred", which overwrites it if present. A "starter.brainstorm" file without the member
    // is read as not starred; one that says true is starred.
    result.isStarred = !retiredStarterKeys().contains(result.key);
    if (readBool(object, QStringLiteral("isStarred"), result.isStarred) == Member::wrongType)
        return std::nullopt;
    // An empty prompt string still counts as present, so it is an override too. Other keys never
    // get the flag, whatever their prompt.
    result.hasPromptOverride = builtInKeys().contains(result.key) && prompt == Member::present;
    return result;
}

QJsonObject MeetingTemplate::toJson() const
{
    QJsonObject object{
        {QStringLiteral("key"), key}, {QStringLiteral("name"), name}, {QStringLiteral("iconName"), iconName}};
    // Description, version and star are left out for a built-in, since `loadTemplates` takes them
    // from the table. Without an override the prompt is left out as well, so the template keeps
    // following the shipped prompt.
    if (builtInKeys().contains(key)) {
        if (hasPromptOverride)
            object.insert(QStringLiteral("prompt"), prompt);
        return object;
    }
    object.insert(QStringLiteral("description"), description);
    object.insert(QStringLiteral("prompt"), prompt);
    object.insert(QStringLiteral("version"), version);
    object.insert(QStringLiteral("isStarred"), isStarred);
    return object;
}

// The table must not become empty: `defaultTemplate` takes its first entry unchecked. The
// initializers follow the field order of the struct, the last three being version, star and
// override flag.
const QList<MeetingTemplate>& MeetingTemplate::builtIns()
{
    static const QList<MeetingTemplate> table{
        {QStringLiteral("default"), QStringLiteral("Summary"), QStringLiteral("doc.text"),
         QStringLiteral("What was discussed, decisions made, and action items."), summaryPrompt(), 1, true, false},
    };
    return table;
}

// Derived from the table, so a new built-in is recognised here without a second list to maintain.
const QSet<QString>& MeetingTemplate::builtInKeys()
{
    static const QSet<QString> keys = [] {
        QSet<QString> set;
        for (const MeetingTemplate& builtIn : builtIns())
            set.insert(builtIn.key);
        return set;
    }();
    return keys;
}

const QList<MeetingTemplate>& MeetingTemplate::starters()
{
    static const QList<MeetingTemplate> table{
        {QStringLiteral("starter.email-follow-up"), QStringLiteral("Email follow up"), QStringLiteral("envelope"),
         QStringLiteral("A follow-up email to the attendees, ready to send."), emailFollowUpPrompt(), 1, true, false},
        {QStringLiteral("starter.action-items"), QStringLiteral("Action items"), QStringLiteral("checklist"),
         QStringLiteral("Decisions and commitments, minimal recap."), actionItemsPrompt(), 1, true, false},
    };
    return table;
}

const QSet<QString>& MeetingTemplate::retiredStarterKeys()
{
    static const QSet<QString> keys{QStringLiteral("starter.one-on-one"), QStringLiteral("starter.brainstorm")};
    return keys;
}

// An empty list tells `migrateStarterPrompts` that the starter has nothing to upgrade.
QStringList MeetingTemplate::legacyStarterPrompts(const QString& starterKey)
{
    if (starterKey == QLatin1String("starter.action-items"))
        return {earlierActionItemsPrompt()};
    return {};
}

QString MeetingTemplate::localizedName(const QString& name, const std::optional<QString>& key)
{
    // Without a key the name alone decides. "Summary" is translated with the key "default" or with
    // none, but returned as typed with the key "starter.action-items".
    const auto keyIsAbsentOr = [&key](const char* expected) { return !key || *key == QLatin1String(expected); };
    if (name == QLatin1String("Summary") && keyIsAbsentOr("default"))
        return QCoreApplication::translate("MeetingTemplate", "Summary");
    if (name == QLatin1String("Email follow up") && keyIsAbsentOr("starter.email-follow-up"))
        return QCoreApplication::translate("MeetingTemplate", "Email follow up");
    if (name == QLatin1String("Action items") && keyIsAbsentOr("starter.action-items"))
        return QCoreApplication::translate("MeetingTemplate", "Action items");
    // Translated under any key, as this name belongs to no particular template.
    if (name == QLatin1String("New template"))
        return QCoreApplication::translate("MeetingTemplate", "New template");
    return name;
}

// A shipped description that is changed in the tables must be changed here too, or it falls
// through to the last line and is shown untranslated.
QString MeetingTemplate::localizedDescription(const QString& description)
{
    if (description == QLatin1String("What was discussed, decisions made, and action items."))
        //: Context: meetings.settings.main; One-line description of the built-in Summary template, shown under its
        //: name.
        return QCoreApplication::translate("MeetingTemplate", "What was discussed, decisions made, and action items.");
    if (description == QLatin1String("A follow-up email to the attendees, ready to send."))
        //: Context: meetings.settings.main; One-line description of the Email follow up template, shown under its name.
        return QCoreApplication::translate("MeetingTemplate", "A follow-up email to the attendees, ready to send.");
    if (description == QLatin1String("Decisions and commitments, minimal recap."))
        //: Context: meetings.settings.main; One-line description of the Action items template, shown under its name.
        return QCoreApplication::translate("MeetingTemplate", "Decisions and commitments, minimal recap.");
    return description;
}

} // namespace velm
