#include "agent/AgentRecords.h"

#include "util/JsonMembers.h"

#include <QJsonArray>
#include <QTimeZone>

namespace velm {

namespace {

const QDateTime& referenceDate()
{
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return date;
}

void writeOptional(QJsonObject& object, const char* key, const std::optional<QString>& value)
{
    if (value)
        object.insert(QLatin1String(key), *value);
}

std::optional<QList<PermissionData::Suggestion>> readSuggestionObjects(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<PermissionData::Suggestion> suggestions;
    for (const QJsonValue& entry : value.toArray()) {
        if (!entry.isObject())
            return std::nullopt;
        const QJsonObject object = entry.toObject();
        PermissionData::Suggestion suggestion;
        if (!readText(object, "label", suggestion.label) ||
            !readOptionalText(object, "behavior", suggestion.behavior) ||
            !readOptionalText(object, "tool", suggestion.tool))
            return std::nullopt;
        const QJsonValue rules = object.value(QLatin1String("rules"));
        if (rules.isArray()) {
            QList<QMap<QString, QString>> list;
            for (const QJsonValue& rule : rules.toArray()) {
                if (!rule.isObject())
                    return std::nullopt;
                QMap<QString, QString> map;
                const QJsonObject ruleObject = rule.toObject();
                for (auto it = ruleObject.begin(); it != ruleObject.end(); ++it) {
                    if (!it.value().isString())
                        return std::nullopt;
                    map.insert(it.key(), it.value().toString());
                }
                list.append(map);
            }
            suggestion.rules = list;
        } else if (!rules.isUndefined() && !rules.isNull()) {
            return std::nullopt;
        }
        suggestions.append(suggestion);
    }
    return suggestions;
}

std::optional<QList<PermissionData::Suggestion>> readSuggestionTexts(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<PermissionData::Suggestion> suggestions;
    for (const QJsonValue& entry : value.toArray()) {
        if (!entry.isString())
            return std::nullopt;
        suggestions.append(PermissionData::Suggestion{entry.toString(), {}, {}, {}});
    }
    return suggestions;
}

} // namespace

double referenceSeconds(const QDateTime& time)
{
    return double(referenceDate().msecsTo(time)) / 1000.0;
}

QDateTime fromReferenceSeconds(double seconds)
{
    return referenceDate().addMSecs(qint64(seconds * 1000.0));
}

std::optional<AgentSession> AgentSession::fromJson(const QJsonObject& object)
{
    AgentSession session;
    if (!readText(object, "agent", session.agent) || !readText(object, "sessionId", session.sessionId) ||
        !readText(object, "lastMessage", session.lastMessage) || !readText(object, "summary", session.summary) ||
        !readText(object, "status", session.status))
        return std::nullopt;
    const QJsonValue requestId = object.value(QLatin1String("requestId"));
    if (requestId.isString())
        session.requestId = requestId.toString();
    else if (requestId.isUndefined() || requestId.isNull())
        session.requestId = session.sessionId;
    else
        return std::nullopt;
    const QJsonValue timestamp = object.value(QLatin1String("timestamp"));
    if (!timestamp.isDouble())
        return std::nullopt;
    session.timestamp = fromReferenceSeconds(timestamp.toDouble());
    if (!readOptionalText(object, "responseFile", session.responseFile) ||
        !readOptionalText(object, "cwd", session.cwd) || !readOptionalText(object, "project", session.project) ||
        !readOptionalText(object, "branch", session.branch) || !readOptionalText(object, "title", session.title))
        return std::nullopt;
    const QJsonValue pid = object.value(QLatin1String("hookPid"));
    if (pid.isDouble() && pid.toDouble() == double(pid.toInt()))
        session.hookPid = qint32(pid.toInt());
    else if (!pid.isUndefined() && !pid.isNull())
        return std::nullopt;
    session.lastMessageCut = object.value(QLatin1String("lastMessageCut")).toBool();
    session.summaryCut = object.value(QLatin1String("summaryCut")).toBool();
    return session;
}

namespace {

// The start of `text` in at most `length` units, an ellipsis included; a
// surrogate pair is never split.
bool cutToStart(QString& text, qsizetype length)
{
    if (text.size() <= length)
        return false;
    qsizetype keep = length - 1;
    if (keep > 0 && text.at(keep - 1).isHighSurrogate())
        --keep;
    // left() copies only the start; truncating a shared copy would copy it all first.
    text = text.left(keep) + QChar(0x2026);
    return true;
}

} // namespace

AgentSession AgentSession::storedForm() const
{
    AgentSession stored = *this;
    stored.lastMessageCut = cutToStart(stored.lastMessage, kStoredMessageLength) || lastMessageCut;
    stored.summaryCut = cutToStart(stored.summary, kStoredSummaryLength) || summaryCut;
    return stored;
}

QJsonObject AgentSession::toJson() const
{
    QJsonObject object{{"agent", agent},         {"sessionId", sessionId},
                       {"requestId", requestId}, {"lastMessage", lastMessage},
                       {"summary", summary},     {"timestamp", referenceSeconds(timestamp)},
                       {"status", status}};
    writeOptional(object, "responseFile", responseFile);
    writeOptional(object, "cwd", cwd);
    writeOptional(object, "project", project);
    writeOptional(object, "branch", branch);
    writeOptional(object, "title", title);
    if (hookPid)
        object.insert("hookPid", *hookPid);
    if (lastMessageCut)
        object.insert("lastMessageCut", true);
    if (summaryCut)
        object.insert("summaryCut", true);
    return object;
}

std::optional<PermissionData> PermissionData::fromJson(const QJsonObject& object)
{
    PermissionData data;
    if (!readText(object, "toolName", data.toolName) || !readText(object, "summary", data.summary) ||
        !readText(object, "details", data.details) || !readOptionalText(object, "permissionId", data.permissionId) ||
        !readOptionalText(object, "context", data.context))
        return std::nullopt;
    const QJsonValue suggestions = object.value(QLatin1String("suggestions"));
    auto list = readSuggestionObjects(suggestions);
    if (!list)
        list = readSuggestionTexts(suggestions);
    if (list && !list->isEmpty())
        data.suggestions = list;
    return data;
}

QList<PermissionData::Suggestion> PermissionData::effectiveSuggestions() const
{
    if (suggestions && !suggestions->isEmpty())
        return *suggestions;
    return {Suggestion{QStringLiteral("Yes"), QStringLiteral("allow"), {}, {}},
            Suggestion{QStringLiteral("No"), QStringLiteral("deny"), {}, {}}};
}

std::optional<ElicitationData> ElicitationData::fromJson(const QJsonObject& object)
{
    const QJsonValue questions = object.value(QLatin1String("questions"));
    if (!questions.isArray())
        return std::nullopt;
    ElicitationData data;
    if (!readOptionalText(object, "context", data.context))
        return std::nullopt;
    for (const QJsonValue& entry : questions.toArray()) {
        if (!entry.isObject())
            return std::nullopt;
        const QJsonObject questionObject = entry.toObject();
        ElicitationQuestion question;
        if (!readText(questionObject, "question", question.question) ||
            !readOptionalText(questionObject, "header", question.header))
            return std::nullopt;
        const QJsonValue options = questionObject.value(QLatin1String("options"));
        if (!options.isArray())
            return std::nullopt;
        for (const QJsonValue& optionValue : options.toArray()) {
            if (!optionValue.isObject())
                return std::nullopt;
            ElicitationOption option;
            if (!readText(optionValue.toObject(), "label", option.label) ||
                !readOptionalText(optionValue.toObject(), "description", option.description))
                return std::nullopt;
            question.options.append(option);
        }
        QJsonValue multi = questionObject.value(QLatin1String("multiSelect"));
        if (multi.isUndefined() || multi.isNull())
            multi = questionObject.value(QLatin1String("multiple"));
        if (multi.isBool())
            question.multiSelect = multi.toBool();
        else if (!multi.isUndefined() && !multi.isNull())
            return std::nullopt;
        data.questions.append(question);
    }
    return data;
}

} // namespace velm
