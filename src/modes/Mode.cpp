/*
 * Stores, loads and interprets a dictation mode: which models it uses, which prompt and tone
 * apply, and what it is called. fromJson() fills gaps from builtInDefault(), converts settings of
 * older files, and sets aside certain values it cannot read; toJson() writes those back, so saving
 * does not lose them. The setters drop such a leftover once a real choice is made. The remaining
 * methods derive their answers from the type, tone and language model on each call and cache
 * nothing.
 */
#include "modes/Mode.h"

#include "modes/JsonFields.h"

#include <QCoreApplication>
#include <QJsonArray>

namespace velm {

namespace {

using namespace jsonfields;

// QT_TRANSLATE_NOOP only marks a text for the translation tools; the lookup happens later, in
// displayName() and customInstructionsStarter(). Both must use the same "Mode" context, or the
// translation is not found.
const char* const kDefaultNameKey = QT_TRANSLATE_NOOP("Mode", "Default");
const char* const kLocalNameKey = QT_TRANSLATE_NOOP("Mode", "Local");
const char* const kStarterInstructions = QT_TRANSLATE_NOOP(
    "Mode", "Reformat the user's message. Fix grammar, spelling, and punctuation. Remove filler words like \"um\" "
            "and \"uh\". Break long content into paragraphs. Keep the original tone and meaning. Only output the "
            "cleaned text, nothing else.");

QString k(const char* key)
{
    return QString::fromLatin1(key);
}

QJsonArray stringArray(const QStringList& list)
{
    QJsonArray array;
    for (const QString& item : list)
        array.append(item);
    return array;
}

} // namespace

// Besides being a mode of its own, this is the source of the values fromJson() uses for most
// missing keys, so an edit here also changes how existing files with gaps are read. Its type is
// voice, yet it names a language model: usesLanguageModel() ignores that, while withType() takes
// the id from here.
const Mode& Mode::builtInDefault()
{
    static const Mode kDefault = [] {
        Mode mode;
        mode.key = QStringLiteral("default");
        mode.name = QStringLiteral("Default");
        mode.type = ModeType::voice;
        mode.voiceModelID = QStringLiteral("kv-4");
        mode.language = QStringLiteral("en");
        mode.languageModelID = QStringLiteral("kl-4");
        mode.contextTemplate = QStringLiteral("Use the copied text as context to complete this task.\n\nCopied text: ");
        mode.autocapitalizeInsert = true;
        mode.version = 1;
        return mode;
    }();
    return kDefault;
}

// Most keys are written even when their value is empty. The playback choice, auto-paste, shortcut
// and tone are left out when unset, which fromJson() reads back as unset.
QJsonObject Mode::toJson() const
{
    QJsonObject object;
    object.insert(k("key"), key);
    object.insert(k("name"), name);
    object.insert(k("iconName"), iconName);
    object.insert(k("description"), description);
    object.insert(k("type"), ModeTypes::rawValue(type));
    object.insert(k("voiceModelID"), voiceModelID);
    object.insert(k("language"), language);
    object.insert(k("translateToEnglish"), translateToEnglish);
    object.insert(k("literalPunctuation"), literalPunctuation);
    object.insert(k("realtimeOutput"), realtimeOutput);
    object.insert(k("languageModelID"), languageModelID);
    object.insert(k("prompt"), prompt);
    QJsonArray examples;
    for (const PromptExample& example : promptExamples)
        examples.append(example.toJson());
    object.insert(k("promptExamples"), examples);
    object.insert(k("contextTemplate"), contextTemplate);
    object.insert(k("useSystemAudio"), useSystemAudio);
    object.insert(k("diarize"), diarize);
    // A choice that is set wins. Otherwise the raw value kept by fromJson() is written unchanged,
    // so a file from a newer version survives being loaded and saved here.
    if (playbackBehavior)
        object.insert(k("playbackBehavior"), playbackSuppressionRaw(*playbackBehavior));
    else if (unreadableValues.contains(k("playbackBehavior")))
        object.insert(k("playbackBehavior"), unreadableValues.value(k("playbackBehavior")));
    object.insert(k("contextFromSelection"), contextFromSelection);
    object.insert(k("contextFromClipboard"), contextFromClipboard);
    object.insert(k("contextFromActiveApplication"), contextFromActiveApplication);
    object.insert(k("activationApps"), stringArray(activationApps));
    object.insert(k("activationSites"), stringArray(activationSites));
    object.insert(k("script"), script);
    object.insert(k("scriptEnabled"), scriptEnabled);
    if (autoPaste)
        object.insert(k("autoPaste"), *autoPaste);
    else if (unreadableValues.contains(k("autoPaste")))
        object.insert(k("autoPaste"), unreadableValues.value(k("autoPaste")));
    object.insert(k("autocapitalizeInsert"), autocapitalizeInsert);
    if (shortcut)
        object.insert(k("shortcut"), shortcut->toJson());
    object.insert(k("version"), version);
    if (tone)
        object.insert(k("tone"), Tones::rawValue(*tone));
    return object;
}

// Use this instead of assigning the field. When the behaviour is reset to none, a leftover
// unreadable value would otherwise be written by toJson() and return on the next load.
void Mode::setPlaybackBehavior(std::optional<PlaybackSuppression> behavior)
{
    playbackBehavior = behavior;
    unreadableValues.remove(QStringLiteral("playbackBehavior"));
}

void Mode::setAutoPaste(std::optional<bool> value)
{
    autoPaste = value;
    unreadableValues.remove(QStringLiteral("autoPaste"));
}

// Builds the mode in a local variable and throws on the first bad value, so a caller never sees a
// half-read mode. Missing keys and null take the default, but a wrong JSON type is an error for
// nearly all keys. Unknown type and tone names throw as well, whereas an unknown playback
// behaviour or auto-paste value is kept for toJson().
Mode Mode::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        throw decodingError(QStringLiteral("A mode must be a JSON object"));
    const QJsonObject o = value.toObject();
    const Mode& d = builtInDefault();
    Mode mode;
    mode.key = optionalString(o, k("key")).value_or(d.key);
    mode.name = optionalString(o, k("name")).value_or(d.name);
    mode.iconName = optionalString(o, k("iconName")).value_or(d.iconName);
    mode.description = optionalString(o, k("description")).value_or(d.description);
    mode.type = d.type;
    if (auto raw = optionalString(o, k("type"))) {
        const auto type = ModeTypes::fromRawValue(*raw);
        if (!type)
            throw decodingError(QStringLiteral("Unknown mode type \"%1\"").arg(*raw));
        mode.type = *type;
    }
    mode.voiceModelID = optionalString(o, k("voiceModelID")).value_or(d.voiceModelID);
    mode.language = optionalString(o, k("language")).value_or(d.language);
    mode.translateToEnglish = optionalBool(o, k("translateToEnglish")).value_or(d.translateToEnglish);
    mode.literalPunctuation = optionalBool(o, k("literalPunctuation")).value_or(d.literalPunctuation);
    mode.realtimeOutput = optionalBool(o, k("realtimeOutput")).value_or(d.realtimeOutput);
    mode.languageModelID = optionalString(o, k("languageModelID")).value_or(d.languageModelID);
    mode.prompt = optionalString(o, k("prompt")).value_or(d.prompt);
    mode.promptExamples = d.promptExamples;
    if (auto examples = optionalArray(o, k("promptExamples"))) {
        for (const QJsonValue& example : *examples)
            mode.promptExamples.append(PromptExample::fromJson(example));
    }
    mode.contextTemplate = optionalString(o, k("contextTemplate")).value_or(d.contextTemplate);
    mode.useSystemAudio = optionalBool(o, k("useSystemAudio")).value_or(d.useSystemAudio);
    mode.diarize = optionalBool(o, k("diarize")).value_or(d.diarize);

    if (auto raw = optionalString(o, k("playbackBehavior"))) {
        // A value of a newer version reads as the default and is kept as it is.
        const auto behavior = parsePlaybackSuppression(*raw);
        if (behavior)
            mode.playbackBehavior = behavior;
        else
            mode.unreadableValues.insert(k("playbackBehavior"), *raw);
    } else {
        // Older files kept three switches instead of one choice.
        const auto adjust = optionalBool(o, k("adjustOutputVolume"));
        const auto duck = optionalBool(o, k("duckOutputVolume"));
        const auto pause = optionalBool(o, k("pauseMediaPlayback"));
        // The first match wins: mute before duck before keepPlaying. With adjust off, duck on and
        // pause off, the result is duck. Pause counts only when it is explicitly false; true or
        // missing leaves the choice unset.
        if (adjust.value_or(false))
            mode.playbackBehavior = PlaybackSuppression::mute;
        else if (duck.value_or(false))
            mode.playbackBehavior = PlaybackSuppression::duck;
        else if (pause && !*pause)
            mode.playbackBehavior = PlaybackSuppression::keepPlaying;
    }

    mode.contextFromSelection = optionalBool(o, k("contextFromSelection")).value_or(d.contextFromSelection);
    mode.contextFromClipboard = optionalBool(o, k("contextFromClipboard")).value_or(d.contextFromClipboard);
    mode.contextFromActiveApplication =
        optionalBool(o, k("contextFromActiveApplication")).value_or(d.contextFromActiveApplication);
    mode.activationApps = optionalStringList(o, k("activationApps")).value_or(d.activationApps);
    mode.activationSites = optionalStringList(o, k("activationSites")).value_or(d.activationSites);
    mode.script = optionalString(o, k("script")).value_or(d.script);
    mode.scriptEnabled = optionalBool(o, k("scriptEnabled")).value_or(d.scriptEnabled);
    // The raw value is checked first because optionalBool() would throw for anything but a boolean
    // or null. A string here, for instance, leaves autoPaste unset and goes into unreadableValues
    // instead of failing the whole mode.
    if (const QJsonValue autoPaste = o.value(k("autoPaste")); autoPaste.isBool() || autoPaste.isNull() ||
                                                               autoPaste.isUndefined())
        mode.autoPaste = optionalBool(o, k("autoPaste"));
    else
        mode.unreadableValues.insert(k("autoPaste"), autoPaste);
    // A stored false is still a present value and is used as such. Only when the key is missing or
    // null does the older smartCapitalization key decide, and without either the answer is true.
    if (auto autocapitalize = optionalBool(o, k("autocapitalizeInsert")))
        mode.autocapitalizeInsert = *autocapitalize;
    else
        mode.autocapitalizeInsert = optionalBool(o, k("smartCapitalization")).value_or(true);
    const QJsonValue shortcut = o.value(k("shortcut"));
    if (!shortcut.isUndefined() && !shortcut.isNull())
        mode.shortcut = ModeShortcutConfig::fromJson(shortcut);
    mode.version = optionalInt(o, k("version")).value_or(d.version);
    if (auto raw = optionalString(o, k("tone"))) {
        const auto tone = Tones::fromRawValue(*raw);
        if (!tone)
            throw decodingError(QStringLiteral("Unknown tone \"%1\"").arg(*raw));
        mode.tone = tone;
    }
    return mode;
}

bool Mode::usesLanguageModel() const
{
    return type != ModeType::voice && !languageModelID.isEmpty();
}

QString Mode::resolvedIconName() const
{
    return iconName.isEmpty() ? ModeTypes::symbolName(type) : iconName;
}

// Voice has no prompt and custom brings its own, so both give none.
std::optional<BuiltInPrompt> Mode::builtInPrompt() const
{
    switch (type) {
    case ModeType::velm: return BuiltInPrompt::product;
    case ModeType::message:
        // Comparing an empty optional with a tone is false, so a message mode without a tone gets
        // the formal prompt. The stored tone is read here, not effectiveTone(), so it picks the
        // prompt even for a model that takes no tone instruction.
        if (tone == Tone::casual || tone == Tone::semiCasual || tone == Tone::balanced)
            return BuiltInPrompt::message;
        return BuiltInPrompt::formalMessage;
    case ModeType::email: return BuiltInPrompt::email;
    case ModeType::note: return BuiltInPrompt::note;
    case ModeType::meeting: return BuiltInPrompt::meeting;
    case ModeType::voice:
    case ModeType::custom: break;
    }
    return std::nullopt;
}

bool Mode::offersTone() const
{
    return type != ModeType::voice && !languageModelID.isEmpty() && ModeTypes::toneTypes().contains(type);
}

// Narrower than offersTone(): with k4-mini the tone can be offered but is not applied.
// effectiveTone() then gives none, although the stored tone stays and counts again after a change
// of model.
bool Mode::supportsTone() const
{
    return offersTone() && languageModelID != QLatin1String("k4-mini");
}

std::optional<Tone> Mode::effectiveTone() const
{
    return supportsTone() ? tone : std::nullopt;
}

// Starts from the mode's own prompt for custom, or from the built-in text for the other types;
// voice ends up empty. The callbacks in `texts` may be unset, and the part they would supply is
// then left out. A tone instruction goes in front, separated by a blank line.
QString Mode::effectivePrompt(const PromptTexts& texts) const
{
    QString base;
    if (type == ModeType::custom)
        base = prompt;
    else if (const auto builtIn = builtInPrompt(); builtIn && texts.content)
        base = texts.content(*builtIn);
    if (tone && supportsTone() && texts.toneInstruction)
        return texts.toneInstruction(*tone) + QStringLiteral("\n\n") + base;
    return base;
}

// Returns a changed copy and leaves this mode alone. Key, tone, examples and the other settings
// carry over, including a custom prompt that the new type does not use.
Mode Mode::withType(ModeType newType) const
{
    Mode mode = *this;
    // The name follows the type only if it is still a stock type name, either translated or as the
    // untranslated key. A name the user chose matches neither and is kept.
    for (ModeType candidate : ModeTypes::allCases()) {
        if (name == ModeTypes::displayName(candidate) || name == ModeTypes::displayNameKey(candidate)) {
            mode.name = ModeTypes::displayName(newType);
            break;
        }
    }
    if (newType == ModeType::voice) {
        mode.languageModelID.clear();
    } else {
        // Voice modes lose their model id, so switching from voice to email, for example, fills in
        // "kl-4" again. An id that is already set stays, and so does an existing custom prompt.
        if (mode.languageModelID.isEmpty())
            mode.languageModelID = builtInDefault().languageModelID;
        if (newType == ModeType::custom && mode.prompt.isEmpty())
            mode.prompt = customInstructionsStarter();
    }
    mode.type = newType;
    return mode;
}

// Translates only names that equal a known key; others come back unchanged. When a type is given,
// a type name is translated only if it belongs to that type, so a mode of another type that
// happens to carry it keeps its text. Tone names are matched without regard to the type.
QString Mode::displayName(const QString& name, std::optional<ModeType> type, const std::optional<QLocale>&)
{
    // Translations are resolved through the installed translators, which
    // follow the interface language.
    if (name == QLatin1String(kDefaultNameKey))
        return QCoreApplication::translate("Mode", kDefaultNameKey);
    if (name == QLatin1String(kLocalNameKey))
        return QCoreApplication::translate("Mode", kLocalNameKey);
    for (ModeType candidate : ModeTypes::allCases()) {
        if (name == ModeTypes::displayNameKey(candidate) && (!type || *type == candidate))
            return ModeTypes::displayName(candidate);
    }
    for (Tone tone : Tones::allCases()) {
        if (name == Tones::displayNameKey(tone))
            return Tones::displayName(tone);
    }
    return name;
}

QString Mode::customInstructionsStarter()
{
    // Translated at the time of the call. Once withType() has copied the text into a mode's
    // prompt, it no longer follows a change of the interface language.
    return QCoreApplication::translate("Mode", kStarterInstructions);
}

} // namespace velm
