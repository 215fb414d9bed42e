/*
 * Turns a picked language or tier into a changed mode. A language pick goes through selectTier
 * when a dictation mode sits exactly on a tier; selectTier applies the change at once when no
 * model is missing, or hands the selector a download whose completion applies it. Both picks are
 * ignored while a tier is downloading. seedLanguage ends in the same path, so seeding can start a
 * download too.
 */
#include "ui/modes/DictationSettingsFlow.h"

#include "modes/ModeManager.h"
#include "ui/modelpickers/ProcessingTierSelector.h"
#include "ui/modes/ModeEditorSession.h"
#include "ui/modes/ProcessingTierModels.h"
#include "ui/modes/TierModelLookup.h"
#include "util/Logger.h"
#include "util/UserDefaults.h"

#include <QCoroTask>

#include <memory>

namespace velm {

namespace {

// Searches the dictation modes first, then the meeting mode, and gives none when neither has the
// key. The result is a copy, so it stays as it was when the store changes.
std::optional<Mode> storedMode(const ModeManager& modes, const QString& key)
{
    for (const Mode& mode : modes.modes())
        if (mode.key == key)
            return mode;
    // The meeting mode is published apart from the dictation modes.
    if (const std::optional<Mode>& meeting = modes.meetingMode(); meeting && meeting->key == key)
        return meeting;
    return std::nullopt;
}

} // namespace

DictationSettingsFlow::DictationSettingsFlow(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
}

ProcessingTier DictationSettingsFlow::currentTier() const
{
    return ProcessingTierModels::ofMode(m_deps.editor.mode(), m_deps.lookup);
}

std::optional<ProcessingTier> DictationSettingsFlow::matchingTier() const
{
    // The meeting pair is judged by the voice model alone; a different language model still counts
    // as a match.
    if (m_deps.pairs == TierPairs::meeting)
        return ProcessingTierModels::forVoiceModel(m_deps.editor.mode());
    // currentTier names a tier for any mode, even one with models of its own, so the exact match
    // has to be checked separately.
    const ProcessingTier tier = currentTier();
    if (ProcessingTierModels::matchesMode(tier, m_deps.editor.mode(), m_deps.lookup))
        return tier;
    return std::nullopt;
}

QList<Language> DictationSettingsFlow::languageOptions() const
{
    // A meeting's languages are those of the voice model it has.
    if (m_deps.pairs == TierPairs::meeting)
        return m_deps.lookup.supportedLanguages(m_deps.editor.mode());
    // During a download the mode still has its old models, so the tier on its way decides the list
    // before the mode does.
    if (const auto downloading = m_deps.selector.downloadingTier())
        return ProcessingTierModels::languages(*downloading);
    if (const auto tier = matchingTier())
        return ProcessingTierModels::languages(*tier);
    return m_deps.lookup.supportedLanguages(m_deps.editor.mode());
}

QString DictationSettingsFlow::languageName(const QString& id) const
{
    for (const Language& language : languageOptions())
        if (language.id == id)
            return language.localizedName(QString());
    return tr("Unknown");
}

bool DictationSettingsFlow::tierRunsHere(ProcessingTier tier) const
{
    return ProcessingTierModels::runsHere(tier, m_deps.lookup);
}

void DictationSettingsFlow::selectLanguage(const QString& id)
{
    if (m_deps.selector.downloadingTier() || id == m_deps.editor.mode().language)
        return;
    // A dictation tier's models depend on the language, so a new language means choosing the
    // tier's pair again, perhaps with a download. A meeting mode, or a mode that matches no tier,
    // goes to the lookup below instead.
    if (const auto tier = matchingTier(); tier && m_deps.pairs == TierPairs::dictation) {
        selectTier(*tier, id);
        return;
    }
    m_deps.editor.update(m_deps.lookup.applyLanguage(id, m_deps.editor.mode()));
}

void DictationSettingsFlow::selectTier(ProcessingTier tier, const QString& language)
{
    if (m_deps.selector.downloadingTier())
        return;
    const bool meeting = m_deps.pairs == TierPairs::meeting;
    // A dictation language the tier lacks becomes "en", and this code then picks the models and is
    // written to the mode. A meeting keeps the language it was given.
    const QString code =
        meeting || ProcessingTierModels::supportsLanguage(tier, language) ? language : QStringLiteral("en");
    const auto models = meeting ? ProcessingTierModels::defaultModels(tier, m_deps.lookup)
                                : ProcessingTierModels::dictationModels(tier, code, m_deps.lookup);
    // This check and the next come before clearFailure, so a refused pick leaves an earlier
    // failure on show.
    if (m_deps.allowedByOrganization && !m_deps.allowedByOrganization(tier))
        return;
    // A tier whose engines this build lacks downloads nothing and changes nothing.
    if (!tierRunsHere(tier))
        return;
    m_deps.selector.clearFailure();
    QList<Model> wanted{models.voice};
    if (models.language)
        wanted.append(*models.language);
    const QList<Model> missing = ProcessingTierModels::modelsNeedingDownload(wanted, m_deps.lookup);
    // With every wanted model present the change reaches the editor before this call returns, and
    // no download is started.
    if (missing.isEmpty()) {
        applyTier(tier, code);
        return;
    }

    // The download may end after this page is gone: everything the completion
    // touches outlives the page, and the editor is reached only while it exists.
    const QString key = m_deps.editor.mode().key;
    // Becomes null when the session is destroyed. The plain pointers below have no such guard and
    // rely on the lifetimes Dependencies asks for.
    QPointer<ModeEditorSession> editor(&m_deps.editor);
    ModeManager* modes = &m_deps.modes;
    const TierModelLookup* lookup = &m_deps.lookup;
    // Shared so that the model ids noted by one call of currentModelIDs are still there for the
    // next, even if the function object is copied.
    auto atPick = std::make_shared<QStringList>();
    ProcessingTierSelector::Download download;
    download.tier = tier;
    download.models = missing;
    download.currentModelIDs = [editor, modes, key, atPick]() -> QStringList {
        std::optional<Mode> mode = editor ? std::optional<Mode>(editor->mode()) : storedMode(*modes, key);
        // A mode deleted meanwhile reaches the completion, which reports it.
        if (!mode)
            return *atPick;
        // The first call that finds the mode records its ids. Once the mode is deleted, later
        // calls repeat that record, so the deletion does not look like a change of models.
        const QStringList ids{mode->voiceModelID, mode->languageModelID};
        if (atPick->isEmpty())
            *atPick = ids;
        return ids;
    };
    // Captures values and the lookup, not this flow, which may be gone when the download ends.
    const auto moveMode = [meeting, lookup, tier, code](const Mode& mode) {
        return meeting ? ProcessingTierModels::applyMeetingPair(tier, mode, *lookup)
                       : ProcessingTierModels::applyToMode(tier, mode, code, *lookup);
    };
    download.apply = [editor, modes, key, tier, moveMode, moved = m_deps.storedModeMoved] {
        // The session may hold another mode by then, so the key is compared as well. For example,
        // if the download began for mode A and the editor now shows B, B is left alone and the
        // stored A is changed below.
        if (editor && editor->mode().key == key) {
            const Mode next = moveMode(editor->mode());
            if (next != editor->mode())
                editor->update(next);
            return;
        }
        const std::optional<Mode> stored = storedMode(*modes, key);
        if (!stored) {
            logMessage(QStringLiteral("Processing tier %1 downloaded; mode %2 no longer exists, nothing changed")
                           .arg(processingTierRawValue(tier), key));
            return;
        }
        const Mode next = moveMode(*stored);
        // Already on the wanted models and language: nothing is saved and storedModeMoved is not
        // called.
        if (next == *stored)
            return;
        if (!modes->saveMode(next)) {
            logErrorMessage(QStringLiteral("Processing tier %1 downloaded; mode %2 could not be saved")
                                .arg(processingTierRawValue(tier), key));
            return;
        }
        // Reads the mode back so that the callback gets it as the store holds it; if it cannot be
        // found, the mode just handed to saveMode is passed.
        if (moved)
            moved(storedMode(*modes, key).value_or(next));
    };
    auto running = m_deps.selector.download(std::move(download), m_deps.downloads);
    // The connection's context is the selector, not this flow, because the flow can be destroyed
    // before the download ends.
    QCoro::connect(std::move(running), &m_deps.selector, [] {});
}

void DictationSettingsFlow::applyTier(ProcessingTier tier, const QString& language)
{
    const Mode moved = m_deps.pairs == TierPairs::meeting
                           ? ProcessingTierModels::applyMeetingPair(tier, m_deps.editor.mode(), m_deps.lookup)
                           : ProcessingTierModels::applyToMode(tier, m_deps.editor.mode(), language, m_deps.lookup);
    // An equal mode is not passed on, so picking the tier in use causes no edit.
    if (moved != m_deps.editor.mode())
        m_deps.editor.update(moved);
}

void DictationSettingsFlow::seedLanguage()
{
    const QString key = QLatin1String(kLanguageSeededKey);
    if (m_deps.defaults.value(key).toBool())
        return;
    // Set before the checks below, so there is one attempt in all: a mode that matches no tier now
    // is not seeded on a later visit either.
    m_deps.defaults.setValue(key, true);
    const QString system = ProcessingTierModels::systemLanguageCode(
        m_deps.preferredLanguages ? m_deps.preferredLanguages() : QStringList());
    const auto tier = matchingTier();
    if (!tier)
        return;
    const QString language = m_deps.editor.mode().language;
    // A language other than the built-in default counts as chosen and is kept.
    if (language != Mode::builtInDefault().language || system == language)
        return;
    // With the mode on "en" and the system on "de", a tier that offers "de" is selected again with
    // it; a tier that does not leaves the mode on "en".
    if (ProcessingTierModels::supportsLanguage(*tier, system))
        selectTier(*tier, system);
}

} // namespace velm
