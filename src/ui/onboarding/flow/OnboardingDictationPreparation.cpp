/*
 * Decides where dictation gets its voice model, downloads it if needed and writes the modes that
 * use it. start() follows plan() to ready, blocked, speechEngineChoice or downloading; a download
 * later ends in finishDownload() as ready or failed. m_generation marks the current run, so the
 * result of an older one is dropped. m_identity holds the inputs of the last start, so
 * reevaluate() starts again only when they differ.
 */
#include "ui/onboarding/flow/OnboardingDictationPreparation.h"

#include "catalog/EngineSupport.h"
#include "catalog/ModelManager.h"
#include "catalog/OrganizationPolicySource.h"
#include "modes/Language.h"
#include "modes/ModeLanguages.h"
#include "modes/ModeManager.h"
#include "ui/onboarding/flow/OnboardingModelDownloads.h"
#include "util/Error.h"
#include "util/Logger.h"

#include <QTimer>

#include <utility>

namespace velm {

OnboardingDictationPreparation::OnboardingDictationPreparation(OnboardingDictationSources* sources, QObject* parent)
    : QObject(parent), m_sources(sources)
{
    // Null sources are allowed: the plan is then ownModel, and start() ends in speechEngineChoice.
    if (!m_sources)
        return;
    // Kept apart from m_sources so that cancelLocalDownloads() reaches the downloads without going
    // through the sources.
    m_downloadsObject = &m_sources->downloads;
    connect(&m_sources->downloads, &OnboardingModelDownloads::progressChanged, this,
            &OnboardingDictationPreparation::progressChanged);
    if (m_sources->observeAccount)
        m_sources->observeAccount(this, [this] { reevaluate(); });
}

OnboardingDictationPreparation::~OnboardingDictationPreparation()
{
    cancelLocalDownloads();
}

bool OnboardingDictationPreparation::cloudAllowed() const
{
    return !m_sources || velm::cloudModelsAllowed(m_sources->policy);
}

bool OnboardingDictationPreparation::accountStored() const
{
    return m_sources && m_sources->productAccountStored && m_sources->productAccountStored();
}

// The order decides: policy comes before the account, and a stored account wins even where the
// local model could run.
OnboardingDictationPreparation::Plan OnboardingDictationPreparation::plan() const
{
    if (!m_sources)
        return Plan::ownModel;
    // The local pair such an organisation asks for is an MLX voice model and
    // a llama.cpp language model: this build runs neither.
    if (!cloudAllowed())
        return Plan::blocked;
    if (accountStored())
        return Plan::productCloud;
    const std::optional<Model> local =
        m_sources->models.voiceModel(QString::fromLatin1(ModelManager::kLocalDefaultVoiceModelID));
    if (local && isModelEngineAvailable(*local))
        return Plan::localModel;
    return Plan::ownModel;
}

QList<Model> OnboardingDictationPreparation::downloadList() const
{
    if (!m_sources || plan() != Plan::localModel)
        return {};
    const std::optional<Model> local =
        m_sources->models.voiceModel(QString::fromLatin1(ModelManager::kLocalDefaultVoiceModelID));
    return local ? QList<Model>{*local} : QList<Model>{};
}

double OnboardingDictationPreparation::downloadStatus(const Model& model) const
{
    return m_sources ? m_sources->downloads.downloadStatus(model) : 0;
}

// A change of account shows through the plan's number, and a retry through the attempt count.
QString OnboardingDictationPreparation::identity() const
{
    return QStringLiteral("%1:%2:%3")
        .arg(cloudAllowed() ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(static_cast<int>(plan()))
        .arg(m_attempt);
}

void OnboardingDictationPreparation::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

void OnboardingDictationPreparation::start()
{
    // A new number makes any download still under way from an earlier start end without effect.
    const int generation = ++m_generation;
    m_identity = identity();
    const Plan current = plan();
    switch (current) {
    case Plan::blocked: setState(State::blocked); return;
    case Plan::productCloud:
        applyModes(current, QString::fromLatin1(kProductVoiceModelID));
        setState(State::ready);
        return;
    case Plan::ownModel: {
        const QString active = m_sources ? m_sources->modes.activeMode().voiceModelID : QString();
        if (voiceModelUsable(active)) {
            applyModes(current, active);
            setState(State::ready);
        } else {
            setState(State::speechEngineChoice);
        }
        return;
    }
    case Plan::localModel: {
        const QList<Model> models = downloadList();
        // Filled before the state is announced, so a listener that cancels at once finds the list;
        // its cancel also outdates the generation passed on below.
        m_downloading = models;
        setState(State::downloading);
        auto downloading = download(this, &m_sources->downloads, models, generation);
        QCoro::connect(std::move(downloading), this, [] {});
        return;
    }
    }
}

// Holds guarded pointers because the preparation or the downloads may be gone when the wait ends.
// A missing download service is thrown inside the try, so it ends like any other failure.
QCoro::Task<> OnboardingDictationPreparation::download(QPointer<OnboardingDictationPreparation> self,
                                                       QPointer<OnboardingModelDownloads> downloads,
                                                       QList<Model> models, int generation)
{
    QString failure;
    try {
        if (!downloads)
            throw DomainError(QStringLiteral("Onboarding"), 1,
                              QStringLiteral("The model downloads are not available."));
        auto downloading = downloads->ensureDownloaded(std::move(models), kDownloadTimeoutSeconds);
        co_await std::move(downloading);
    } catch (const std::exception& error) {
        failure = localizedDescriptionOf(error);
        // An empty text means success to finishDownload(), so an error without a description needs
        // one.
        if (failure.isEmpty())
            failure = QStringLiteral("unknown error");
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    if (self)
        self->finishDownload(generation, failure);
}

// If start() has moved on to generation 3, the end of the download from generation 2 changes
// neither state nor modes.
void OnboardingDictationPreparation::finishDownload(int generation, const QString& failure)
{
    // A preparation dropped for a newer one (or for leaving) ends silently.
    if (generation != m_generation)
        return;
    m_downloading.clear();
    if (!failure.isEmpty()) {
        logErrorMessage(QStringLiteral("Could not prepare onboarding models: ") + failure);
        setState(State::failed);
        return;
    }
    // The list is built anew and is empty if the plan changed during the wait; the default local
    // ID then stands in.
    const QList<Model> models = downloadList();
    applyModes(Plan::localModel,
               models.isEmpty() ? QString::fromLatin1(ModelManager::kLocalDefaultVoiceModelID) : models.first().id);
    setState(State::ready);
}

void OnboardingDictationPreparation::retry()
{
    ++m_attempt;
    start();
}

void OnboardingDictationPreparation::reevaluate()
{
    // Once ready, an account change no longer rewrites the modes. An equal identity leaves a
    // running download alone.
    if (m_state == State::ready || identity() == m_identity)
        return;
    start();
}

void OnboardingDictationPreparation::cancelLocalDownloads()
{
    // Only what this preparation started and is still waiting for; nothing
    // else is asked of the sources here (this also runs while the
    // application winds down).
    if (m_downloading.isEmpty() || m_state == State::ready)
        return;
    // Outdates the waiting coroutine first, so the error a cancel may cause is not shown as a
    // failed state.
    ++m_generation;
    QList<Model> cancelList;
    // The exchange empties the list, so a second call, such as the destructor's, finds nothing to
    // cancel.
    for (const Model& model : std::exchange(m_downloading, {})) {
        cancelList.append(model);
        for (const Model& dependency : model.dependencies)
            cancelList.append(dependency);
    }
    QPointer<OnboardingModelDownloads> downloads(m_downloadsObject);
    if (!downloads)
        return;
    // Each cancel runs later from the downloads' event loop. It captures nothing of this object,
    // so it still works when the destructor asked for it.
    for (const Model& model : cancelList)
        QTimer::singleShot(0, downloads.data(), [downloads, model] {
            if (downloads)
                downloads->cancelDownload(model);
        });
}

QStringList OnboardingDictationPreparation::voiceModelIDs() const
{
    QStringList ids;
    if (m_sources)
        for (const Model& model : m_sources->models.voiceModels())
            ids.append(model.id);
    return ids;
}

// Takes the first voice model missing from the earlier list: with a before and a, b, c now, b is
// applied. If none is new, the modes stay as they are, yet the state still becomes ready.
void OnboardingDictationPreparation::adoptSavedVoiceModel(const QStringList& before)
{
    if (m_state != State::speechEngineChoice)
        return;
    if (m_sources) {
        for (const Model& model : m_sources->models.voiceModels()) {
            if (before.contains(model.id))
                continue;
            applyModes(Plan::ownModel, model.id);
            break;
        }
    }
    setState(State::ready);
}

// An empty or unknown ID is not usable, and a model that is not a cloud model must be ready on
// this machine.
bool OnboardingDictationPreparation::voiceModelUsable(const QString& id) const
{
    if (!m_sources || id.isEmpty())
        return false;
    const std::optional<Model> model = m_sources->models.voiceModel(id);
    if (!model)
        return false;
    if (!model->isCloud())
        return m_sources->models.isModelReady(*model);
    // A model of the user's own names its endpoint and holds its key; the
    // product's own cloud models need an account.
    return model->isOrgModel || model->isLocalServer() ||
           (model->hostURL.has_value() && !m_sources->models.needsAPIKey(model->id)) || accountStored();
}

QStringList OnboardingDictationPreparation::preferredLanguages() const
{
    if (m_sources && m_sources->preferredLanguages)
        return m_sources->preferredLanguages();
    return ModeLanguages::systemPreferredLanguages();
}

// Starts from a copy of the active mode, so settings not replaced here carry over.
Mode OnboardingDictationPreparation::makeDefaultMode(const Mode& active, ModeType type, const QString& voiceModelID,
                                                     const QString& language, const QString& languageModelID)
{
    Mode mode = active;
    mode.name = QStringLiteral("Default");
    mode.type = type;
    mode.voiceModelID = voiceModelID;
    mode.language = language;
    mode.languageModelID = languageModelID;
    return mode;
}

// Writes two modes with the same voice model: the Default mode and the meeting mode. Outside the
// productCloud plan the chosen language is also fitted to what the voice model supports; the
// meeting mode gets that fitting under each plan.
void OnboardingDictationPreparation::applyModes(Plan plan, const QString& voiceModelID)
{
    if (!m_sources)
        return;
    ModeManager& modes = m_sources->modes;
    const ModelManager& models = m_sources->models;
    const QStringList preferred = preferredLanguages();
    const QString language = Language::bestMatch(preferred, Language::all()).id;
    Mode mode;
    if (plan == Plan::productCloud) {
        mode = makeDefaultMode(modes.activeMode(), ModeType::message, voiceModelID, language,
                               QString::fromLatin1(kProductLanguageModelID));
    } else {
        // Without the product's service its language model cannot run: the
        // Default mode pastes what the voice model heard, as a first mode does.
        mode = makeDefaultMode(modes.activeMode(), ModeType::voice, voiceModelID, language, QString());
        mode = ModeLanguages::modeWithSupportedLanguage(models, mode, preferred);
    }
    modes.saveMode(mode);

    Mode meeting = modes.ensureSystemMode(ModeType::meeting);
    meeting.voiceModelID = voiceModelID;
    // The meeting mode takes the preferred offline language model even when the Default mode uses
    // the product's.
    meeting.languageModelID = modes.preferredOfflineLanguageModelID();
    meeting = ModeLanguages::modeWithSupportedLanguage(models, meeting, preferred);
    modes.saveMode(meeting);
}

} // namespace velm
