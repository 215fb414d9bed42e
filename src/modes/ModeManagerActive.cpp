// The active mode: resolution with its fallback, what the pipeline derives
// from it, and how it changes.
#include "modes/ModeManager.h"

#include "catalog/ModelManager.h"
#include "modes/DataFileSystem.h"
#include "modes/JsonFields.h"
#include "modes/ModeLanguages.h"
#include "util/DataFolderAccess.h"
#include "util/Logger.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>

namespace velm {

namespace {

// Exact ids that activeModeUsesDeepgramStreaming() accepts; an id that merely starts like one of
// these does not count. The set is built once, on the first call, and shared afterwards.
const QSet<QString>& deepgramStreamingIDs()
{
    static const QSet<QString> kIDs{QStringLiteral("vl-deepgram-nova-3"), QStringLiteral("vl-deepgram-nova-2"),
                                    QStringLiteral("vl-deepgram-nova-2-medical")};
    return kIDs;
}

const QSet<QString>& parakeetIDs()
{
    static const QSet<QString> kIDs{QStringLiteral("nvidia_parakeet-v2_476MB"),
                                    QStringLiteral("nvidia_parakeet-v3_494MB"),
                                    QStringLiteral("nvidia_parakeet-ja_483MB")};
    return kIDs;
}

// Activation entries that name an application differently from its own name.
const QList<std::pair<QString, QString>>& applicationAliases()
{
    // Each pair is the entry as written in a mode, then the name the application reports. The
    // second pair looks redundant but is not: the reported name starts with U+200B, a zero-width
    // space that trimmed() does not strip, so a plain comparison with "WhatsApp" would fail.
    static const QList<std::pair<QString, QString>> kAliases{
        {QStringLiteral("iTerm"), QStringLiteral("iTerm2")},
        {QStringLiteral("WhatsApp"), QString(QChar(0x200B)) + QStringLiteral("WhatsApp")},
    };
    return kAliases;
}

// Both sides of an application match must pass through this, so that " iTerm " and "iterm" compare
// equal. A blank entry becomes an empty string, which modeForApplication() skips.
QString comparable(const QString& text)
{
    return text.trimmed().toLower();
}

std::optional<Mode> modeWithKey(const QList<Mode>& modes, const QString& key)
{
    for (const Mode& mode : modes) {
        if (mode.key == key)
            return mode;
    }
    return std::nullopt;
}

} // namespace

// Returns nothing for an empty key, for a path outside modes/ and for a file that fails to read or
// parse, so callers cannot tell these cases apart; those in this file then look in the published
// list. The location recorded at the last folder read wins over the name derived from the key.
std::optional<Mode> ModeManager::readModeFile(const QString& key)
{
    if (key.isEmpty())
        return std::nullopt;
    logDebug("Reading mode file at", key);
    // The file that declared the key, which need not be named after it.
    const QString path = m_declaringFiles.value(key, modeFilePath(key));
    // The key may come from outside (a link): it only ever names a file in modes/.
    if (QFileInfo(path).absolutePath() != QFileInfo(modesFolder()).absoluteFilePath())
        return std::nullopt;
    // Failures in reading, parsing and decoding that arrive as std::exception end here, so a
    // damaged file costs the caller one mode and not an exception.
    try {
        return Mode::fromJson(jsonfields::parseStoredJSON(m_files.read(path)));
    } catch (const std::exception& error) {
        logErrorMessage("Error parsing mode metadata for mode " + path + ": " + localizedDescriptionOf(error));
        return std::nullopt;
    }
}

// Picks in one pass: a dictation mode with the preferred key returns at once, otherwise the first
// dictation mode seen is used. With the order A, B, C, preferring C gives C, and preferring an
// unknown key or a meeting mode gives A. An empty or meeting-only list gives the built-in default,
// so there is always a result.
Mode ModeManager::dictationFallback(const QList<Mode>& modes, const QString& preferring)
{
    const Mode* first = nullptr;
    for (const Mode& mode : modes) {
        if (mode.type == ModeType::meeting)
            continue;
        if (mode.key == preferring)
            return mode;
        if (!first)
            first = &mode;
    }
    return first ? *first : Mode::builtInDefault();
}

// Resolves the stored key to a dictation mode: cache, then file, then published list, then
// fallback. The getters below build on it, so calling one of them can change the stored active key
// when that key no longer leads to a usable mode.
Mode ModeManager::activeMode()
{
    const QString key = activeModeKey();
    // Comparing the keys makes the cache expire by itself when the stored key changes. An edit to
    // the mode under the same key is not noticed here; the cache has to be reset or replaced for
    // that.
    if (m_cachedActiveMode && m_cachedActiveMode->key == key && m_cachedActiveMode->type != ModeType::meeting)
        return *m_cachedActiveMode;
    std::optional<Mode> found = readModeFile(key);
    if (!found)
        found = modeWithKey(m_modes, key);
    Mode candidate;
    if (found && found->type != ModeType::meeting) {
        candidate = *found;
    } else {
        logErrorMessage("Mode '" + key + "' unavailable for dictation, selecting a dictation fallback");
        candidate = dictationFallback(m_modes, lastSelectedModeKey());
        // The replacement is stored so that later calls agree on it. While access to the data
        // folder is denied, a mode may only seem to be missing, so the user's choice stays. The
        // cache then holds another key than the stored one, the check at the top fails, and each
        // call resolves again until the mode can be read.
        if (!dataFolderAccessDenied().get() && candidate.key != key)
            setActiveModeKey(candidate.key);
    }
    // Speaker separation has no engine behind it in this build: a mode file
    // that asks for it (one synced from another machine) keeps its setting,
    // but no dictation claims separated speakers or asks an engine for them.
    if (!speakerSeparationOffered())
        candidate.diarize = false;
    // This type works with a fixed set of context sources, whatever its file says. The values are
    // forced on the copy that is cached and returned; nothing is written back to the mode file.
    if (candidate.type == ModeType::velm) {
        candidate.contextTemplate.clear();
        candidate.useSystemAudio = false;
        candidate.diarize = false;
        candidate.contextFromSelection = true;
        candidate.contextFromClipboard = true;
        candidate.contextFromActiveApplication = true;
    }
    m_cachedActiveMode = candidate;
    return candidate;
}

// Gives a model in every case: a selected model that is unknown, or a cloud model while the policy
// forbids those, is replaced by "small". The policy is asked on each call, so a change takes
// effect without resetting the cached mode.
Model ModeManager::activeVoiceModel()
{
    const Mode mode = activeMode();
    if (const auto model = m_models.voiceModel(mode.voiceModelID); model && (!model->isCloud() || cloudModelsAllowed()))
        return *model;
    logErrorMessage("Could not find selected model for active mode " + mode.voiceModelID);
    for (const Model& model : ModelManager::builtInLocalVoiceModels()) {
        if (model.id == QLatin1String("small"))
            return model;
    }
    // Reached when the built-in list has no "small". If the model manager does not know it either,
    // the caller gets a default-constructed Model, so its id should not be assumed to be usable.
    return m_models.voiceModel(QStringLiteral("small")).value_or(Model{});
}

std::optional<Model> ModeManager::activeLanguageModel()
{
    const auto model = m_models.languageModel(activeMode().languageModelID);
    if (!model)
        return std::nullopt;
    // A ban on cloud models does not cover the organisation's own models or local servers, even
    // when isCloud() is true for them. Unlike the voice model there is no substitute: the result
    // is empty and the caller has to manage without a language model.
    if (cloudModelsAllowed() || !model->isCloud() || model->isOrgModel || model->isLocalServer())
        return model;
    return std::nullopt;
}

// The tone outranks the mode's own switch only at the informal end and in the middle: casual and
// semiCasual turn capitals off, balanced turns them on. The formal tones, a missing tone and modes
// that offer none follow autocapitalizeInsert.
bool ModeManager::activeModeAutocapitalizes()
{
    const Mode mode = activeMode();
    if (mode.offersTone() && mode.tone) {
        switch (*mode.tone) {
        case Tone::casual:
        case Tone::semiCasual: return false;
        case Tone::balanced: return true;
        case Tone::semiFormal:
        case Tone::formal: return mode.autocapitalizeInsert;
        }
    }
    return mode.autocapitalizeInsert;
}

// Unlike activeVoiceModel() this never substitutes "small". With a forbidden cloud model selected,
// the activeModeUses… checks therefore all answer false instead of describing a model that will
// not run.
std::optional<Model> ModeManager::activeVoiceModelIfAllowed()
{
    const auto model = m_models.voiceModel(activeMode().voiceModelID);
    if (!model || (model->isCloud() && !cloudModelsAllowed()))
        return std::nullopt;
    return model;
}

bool ModeManager::activeModeUsesDeepgramStreaming()
{
    const auto model = activeVoiceModelIfAllowed();
    return model && deepgramStreamingIDs().contains(model->id);
}

bool ModeManager::activeModeUsesParakeet()
{
    const auto model = activeVoiceModelIfAllowed();
    return model && parakeetIDs().contains(model->id);
}

bool ModeManager::activeModeUsesScribeStreaming()
{
    const auto model = activeVoiceModelIfAllowed();
    return model && model->id == QLatin1String("vl-elevenlabs-scribe");
}

bool ModeManager::activeModeUsesBundledLanguageModel()
{
    const Mode mode = activeMode();
    // A voice mode can still carry a language model id, so the type is tested before the id is
    // looked up among the voice model's bundled ones.
    if (mode.type == ModeType::voice || mode.languageModelID.isEmpty())
        return false;
    const auto model = activeVoiceModelIfAllowed();
    return model && model->bundledLanguageModelIDs.contains(mode.languageModelID);
}

QString ModeManager::systemInstructionForActiveMode()
{
    switch (activeMode().type) {
    case ModeType::velm:
        return QStringLiteral("You are a text reformatting function.\n\n"
                              "You will be provided with instructions on how to reformat, respond to, or modify the "
                              "user_message provided.\n\n"
                              "Respond with the result of following the instructions and nothing else.");
    case ModeType::custom:
        return QStringLiteral("The following user message will contain instructions, follow these and do what they "
                              "say.\n\n"
                              "Use the context in the rest of the message to accomplish whatever the instruction "
                              "says. ");
    default:
        return QStringLiteral("You are a text reformatting function.\n\n"
                              "You will be provided with instructions on how to reformat the user_message provided.\n\n"
                              "Respond with only the reformatted user_message and nothing else.");
    }
}

// An unknown key or a meeting mode leaves everything as it was, without a notification. Activating
// the current key again is not a no-op: it drops the cache, so the next activeMode() reads the
// file afresh.
void ModeManager::activateMode(const QString& key, bool notify)
{
    std::optional<Mode> found = readModeFile(key);
    if (!found)
        found = modeWithKey(m_modes, key);
    if (!found || found->type == ModeType::meeting)
        return;
    // Key and cache change before the notification is posted, so a receiver that calls
    // activeMode() resolves the new mode.
    setActiveModeKey(key);
    m_cachedActiveMode.reset();
    if (notify)
        m_notifications.postOnMain(notifications::modeActiveUpdate, true);
}

// Makes the same check as activateMode() beforehand, because that method refuses silently;
// otherwise a rejected key would be remembered as the last selection, which activeMode() uses as
// its preferred fallback.
void ModeManager::selectMode(const QString& key)
{
    std::optional<Mode> found = readModeFile(key);
    if (!found)
        found = modeWithKey(m_modes, key);
    if (!found || found->type == ModeType::meeting)
        return;
    setLastSelectedModeKey(key);
    activateMode(key, true);
}

// The user's mode order decides when several modes name the same application. An empty application
// name matches nothing, since blank entries are skipped.
std::optional<Mode> ModeManager::modeForApplication(const QString& application) const
{
    const QString wanted = comparable(application);
    for (const Mode& mode : m_modes) {
        logDebug("Activation apps", mode.activationApps.join(QStringLiteral(", ")), application);
        for (const QString& entry : mode.activationApps) {
            const QString compared = comparable(entry);
            // A blank row of the editor names no application.
            if (compared.isEmpty())
                continue;
            bool matches = compared == wanted;
            // Aliases work in one direction only: an entry "iTerm" matches the application
            // "iTerm2", but an entry "iTerm2" does not match "iTerm".
            for (const auto& [alias, applicationName] : applicationAliases()) {
                if (!matches && comparable(alias) == compared && comparable(applicationName) == wanted)
                    matches = true;
            }
            if (matches) {
                logDebug("Found matching " + wanted + ", " + mode.name);
                return mode;
            }
        }
    }
    return std::nullopt;
}

std::optional<Mode> ModeManager::modeForURL(const QString& url) const
{
    // Plain substring search in list order: a short entry in an early mode hides a more specific
    // one in a later mode. Case counts, so "Docs" does not match "docs".
    for (const Mode& mode : m_modes) {
        for (const QString& site : mode.activationSites) {
            // An empty site is contained in every address: it names no site.
            if (!site.isEmpty() && url.contains(site, Qt::CaseSensitive))
                return mode;
        }
    }
    return std::nullopt;
}

std::optional<std::pair<Mode, bool>> ModeManager::ensureProMode(const QString& name, const std::optional<QString>& key)
{
    return ensureCloudMode(EnsureKind::pro, name, key);
}

std::optional<std::pair<Mode, bool>> ModeManager::ensureK4MessageMode(const QString& name,
                                                                      const std::optional<QString>& key)
{
    return ensureCloudMode(EnsureKind::k4Message, name, key);
}

// The flag in the result is true when the mode was created and false when an existing one was
// selected. Nothing is returned, and no mode is selected, when cloud models are forbidden or
// saving fails.
std::optional<std::pair<Mode, bool>> ModeManager::ensureCloudMode(EnsureKind kind, const QString& name,
                                                                  const std::optional<QString>& key)
{
    if (!cloudModelsAllowed())
        return std::nullopt;
    const QString voiceModelID = QStringLiteral("kv-4");
    const QString languageModelID = QStringLiteral("kl-4");
    for (const Mode& mode : readModesFromDisk()) {
        // The pro kind is recognised by its key alone, so a pro mode whose models the user changed
        // is reused. The other kind has no fixed key and is recognised by type and both model ids.
        const bool matches = kind == EnsureKind::pro
                                 ? mode.key == QLatin1String("pro")
                                 : mode.type == ModeType::message && mode.voiceModelID == voiceModelID &&
                                       mode.languageModelID == languageModelID;
        if (matches) {
            selectMode(mode.key);
            return std::pair{mode, false};
        }
    }
    Mode mode = makeMode(name);
    mode.type = ModeType::message;
    mode.voiceModelID = voiceModelID;
    mode.languageModelID = languageModelID;
    mode = withSupportedLanguage(mode);
    // Replaces the generated key before saving. Callers wanting the pro kind to be found again
    // must pass "pro", as loadModes() does.
    if (key)
        mode.key = *key;
    if (!addMode(mode))
        return std::nullopt;
    // addMode() has put the new mode first in the published list; handing over the keys in that
    // sequence makes the position part of the stored order.
    QStringList order;
    for (const Mode& existing : m_modes)
        order.append(existing.key);
    setModeOrder(order);
    selectMode(mode.key);
    return std::pair{mode, true};
}

} // namespace velm
