/*
 * Converts a PromptContext to a JSON tree and back, and makes the reduced copy kept with a
 * recording. Writing leaves out optionals that hold nothing; reading takes such a gap, or a null,
 * as an empty optional, but throws on a missing required key or a wrong type. The key names are
 * separate literals in the two directions, so a renamed or added field has to change in both
 * toJson and fromJson. Reading fills a local context and returns it only at the end, so a throw
 * part way hands the caller nothing.
 */
#include "processing/PromptContext.h"

#include "util/Error.h"

#include <QJsonArray>

namespace velm {
namespace {

// The noreturn mark matters: callers run straight on to their conversion after a failed check,
// with no else, and rely on control not coming back. The message carries the bare key, so a bad
// "language" reads the same for the mode and the system section.
[[noreturn]] void fail(const QString& what)
{
    throw DomainError(QStringLiteral("PromptContext"), 1, QStringLiteral("Cannot decode the prompt context: ") + what);
}

// Looking up an absent key yields an undefined value, which is not an object, so a missing section
// and one of the wrong type fail in the same way.
QJsonObject object(const QJsonValue& value, const QString& what)
{
    if (!value.isObject())
        fail(what);
    return value.toObject();
}

// An empty string passes; an absent key, a null or a number throws.
QString string(const QJsonObject& json, const QString& key)
{
    const QJsonValue value = json.value(key);
    if (!value.isString())
        fail(key);
    return value.toString();
}

// For the key "url", a missing key or a null gives nullopt, "" gives a present but empty string,
// and 5 throws.
std::optional<QString> optionalString(const QJsonObject& json, const QString& key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        fail(key);
    return value.toString();
}

// Skips only an optional without a value. A present empty string is still written, so
// optionalString reads the same distinction back.
void put(QJsonObject& json, const QString& key, const std::optional<QString>& value)
{
    if (value)
        json.insert(key, *value);
}

// The type is checked first because toBool alone would silently turn a missing flag into false.
bool boolean(const QJsonObject& json, const QString& key)
{
    const QJsonValue value = json.value(key);
    if (!value.isBool())
        fail(key);
    return value.toBool();
}

} // namespace

QJsonObject PromptContext::toJson() const
{
    QJsonObject mode{{QStringLiteral("type"), ModeTypes::rawValue(modeContext.type)},
                     {QStringLiteral("language"), modeContext.language}};
    // The array is written even when there are no examples, since fromJson refuses a mode without
    // one.
    QJsonArray examples;
    for (const auto& example : modeContext.examples)
        examples.append(example.toJson());
    mode.insert(QStringLiteral("examples"), examples);
    if (modeContext.tone)
        mode.insert(QStringLiteral("tone"), Tones::rawValue(*modeContext.tone));

    QJsonObject system{{QStringLiteral("time"), systemContext.time},
                       {QStringLiteral("language"), systemContext.language}};
    put(system, QStringLiteral("timezone"), systemContext.timezone);
    put(system, QStringLiteral("locale"), systemContext.locale);
    put(system, QStringLiteral("computerName"), systemContext.computerName);
    put(system, QStringLiteral("clipboard"), systemContext.clipboard);

    // Stays an empty object when no detail is known, and is still inserted below, because fromJson
    // requires the section itself though none of its keys.
    QJsonObject user;
    put(user, QStringLiteral("fullName"), userContext.fullName);
    put(user, QStringLiteral("email"), userContext.email);
    put(user, QStringLiteral("phone"), userContext.phone);

    const ApplicationContext& app = applicationContext;
    QJsonObject application{{QStringLiteral("name"), app.name},
                            {QStringLiteral("nouns"), QJsonArray::fromStringList(app.nouns)},
                            {QStringLiteral("includeInPrompt"), app.includeInPrompt}};
    put(application, QStringLiteral("url"), app.url);
    put(application, QStringLiteral("focusedElementDescription"), app.focusedElementDescription);
    put(application, QStringLiteral("focusedElementContent"), app.focusedElementContent);
    put(application, QStringLiteral("selectedText"), app.selectedText);
    // All or nothing: once the catalogue entry is there, its five keys are all written, and
    // fromJson demands all five.
    if (app.appInfo)
        application.insert(QStringLiteral("appInfo"),
                           QJsonObject{{QStringLiteral("name"), app.appInfo->name},
                                       {QStringLiteral("category"), app.appInfo->category},
                                       {QStringLiteral("shortDescription"), app.appInfo->shortDescription},
                                       {QStringLiteral("textInputFormat"), app.appInfo->textInputFormat},
                                       {QStringLiteral("version"), app.appInfo->version}});
    return QJsonObject{{QStringLiteral("modeContext"), mode},
                       {QStringLiteral("systemContext"), system},
                       {QStringLiteral("userContext"), user},
                       {QStringLiteral("applicationContext"), application}};
}

PromptContext PromptContext::fromJson(const QJsonValue& value)
{
    const QJsonObject root = object(value, QStringLiteral("root"));
    PromptContext context;

    const QJsonObject mode = object(root.value(QStringLiteral("modeContext")), QStringLiteral("modeContext"));
    const auto type = ModeTypes::fromRawValue(string(mode, QStringLiteral("type")));
    // Reached when the key holds a string that matches no mode type; a missing or non-string type
    // has already thrown in string().
    if (!type)
        fail(QStringLiteral("type"));
    context.modeContext.type = *type;
    context.modeContext.language = string(mode, QStringLiteral("language"));
    const QJsonValue examples = mode.value(QStringLiteral("examples"));
    if (!examples.isArray())
        fail(QStringLiteral("examples"));
    for (const QJsonValue& example : examples.toArray())
        context.modeContext.examples.append(PromptExample::fromJson(example));
    if (const auto tone = optionalString(mode, QStringLiteral("tone"))) {
        context.modeContext.tone = Tones::fromRawValue(*tone);
        // An unknown name comes back from the lookup as nullopt, the same as having no tone, so it
        // must be caught here or a bad value would pass for an absent one.
        if (!context.modeContext.tone)
            fail(QStringLiteral("tone"));
    }

    const QJsonObject system = object(root.value(QStringLiteral("systemContext")), QStringLiteral("systemContext"));
    context.systemContext.time = string(system, QStringLiteral("time"));
    context.systemContext.timezone = optionalString(system, QStringLiteral("timezone"));
    context.systemContext.locale = optionalString(system, QStringLiteral("locale"));
    context.systemContext.language = string(system, QStringLiteral("language"));
    context.systemContext.computerName = optionalString(system, QStringLiteral("computerName"));
    context.systemContext.clipboard = optionalString(system, QStringLiteral("clipboard"));

    const QJsonObject user = object(root.value(QStringLiteral("userContext")), QStringLiteral("userContext"));
    context.userContext.fullName = optionalString(user, QStringLiteral("fullName"));
    context.userContext.email = optionalString(user, QStringLiteral("email"));
    context.userContext.phone = optionalString(user, QStringLiteral("phone"));

    const QJsonObject app =
        object(root.value(QStringLiteral("applicationContext")), QStringLiteral("applicationContext"));
    ApplicationContext& application = context.applicationContext;
    application.name = string(app, QStringLiteral("name"));
    application.url = optionalString(app, QStringLiteral("url"));
    const QJsonValue nouns = app.value(QStringLiteral("nouns"));
    if (!nouns.isArray())
        fail(QStringLiteral("nouns"));
    for (const QJsonValue& noun : nouns.toArray()) {
        // One entry that is not a string rejects the whole context; it is not skipped.
        if (!noun.isString())
            fail(QStringLiteral("nouns"));
        application.nouns.append(noun.toString());
    }
    application.focusedElementDescription = optionalString(app, QStringLiteral("focusedElementDescription"));
    application.focusedElementContent = optionalString(app, QStringLiteral("focusedElementContent"));
    application.selectedText = optionalString(app, QStringLiteral("selectedText"));
    const QJsonValue info = app.value(QStringLiteral("appInfo"));
    if (!info.isUndefined() && !info.isNull()) {
        const QJsonObject infoObject = object(info, QStringLiteral("appInfo"));
        const QJsonValue version = infoObject.value(QStringLiteral("version"));
        // The check is for a JSON number, not a whole one: toInt returns its default of 0 for a
        // fraction, so 3 is read as 3 and 2.5 as 0.
        if (!version.isDouble())
            fail(QStringLiteral("version"));
        application.appInfo =
            AppInfo{string(infoObject, QStringLiteral("name")), string(infoObject, QStringLiteral("category")),
                    string(infoObject, QStringLiteral("shortDescription")),
                    string(infoObject, QStringLiteral("textInputFormat")), version.toInt()};
    }
    application.includeInPrompt = boolean(app, QStringLiteral("includeInPrompt"));
    return context;
}

// Works on a copy, so the context used for rendering keeps both texts. They are reset, not set to
// empty strings, so toJson drops their keys and a later read finds them absent.
PromptContext PromptContext::storedForm() const
{
    PromptContext stored = *this;
    stored.systemContext.clipboard.reset();
    stored.applicationContext.selectedText.reset();
    return stored;
}

} // namespace velm
