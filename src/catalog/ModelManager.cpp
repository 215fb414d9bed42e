// The model manager's lists, visibility rules, lookups and readiness.
#include "catalog/ModelManager.h"

#include "catalog/EngineSupport.h"

#include "catalog/OrganizationPolicySource.h"
#include "util/AppFolders.h"
#include "util/Logger.h"
#include "util/MainThread.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"
#include "util/UserDefaults.h"

#include <algorithm>

namespace velm {
namespace {

// Returns a copy, so the list may be a temporary, as it is in model(). When several entries match,
// the first one wins.
template <typename Predicate>
std::optional<Model> firstWhere(const QList<Model>& models, Predicate predicate)
{
    const auto found = std::find_if(models.cbegin(), models.cend(), predicate);
    if (found == models.cend())
        return std::nullopt;
    return *found;
}

// The predicate refers to the caller's string instead of copying it. Use it within the expression
// that creates it, and don't store it.
auto hasID(const QString& id)
{
    return [&id](const Model& model) { return model.id == id; };
}

/// The rules both visible lists share, after the list's own `hidden`:
/// experimental models only when shown, deprecated ones only while ready, new
/// ones first.
template <typename Hidden>
QList<Model> visibleModels(const ModelManager& manager, const QList<Model>& models, Hidden hidden)
{
    // Read once, so one setting holds for the whole pass.
    const bool experimental = manager.showExperimentalModels();
    QList<Model> visible;
    for (const Model& model : models) {
        // The readiness test stands last because it can reach the disk, and it runs only for
        // deprecated models that passed the other tests.
        if (hidden(model) || (model.experimental && !experimental) || (model.deprecated && !manager.isModelReady(model)))
            continue;
        visible.append(model);
    }
    return ModelManager::sortNewModelsFirst(visible);
}

} // namespace

// Keeps the addresses of the defaults, notifications, secure store and folders, so those objects
// must outlive the manager.
ModelManager::ModelManager(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_defaults(&dependencies.defaults)
    , m_notifications(&dependencies.notifications)
    , m_secureStore(&dependencies.secureStore)
    , m_folders(&dependencies.folders)
    , m_network(dependencies.network)
    , m_organizationPolicy(dependencies.organizationPolicy)
    , m_fileSync(dependencies.fileSync)
    , m_productAPIBaseURL(std::move(dependencies.productAPIBaseURL))
    , m_signedHeaders(std::move(dependencies.signedHeaders))
    , m_removeFavoriteModel(std::move(dependencies.removeFavoriteModel))
{
    qRegisterMetaType<Model>();
    // Must come before refreshModelLists, which reads this setting.
    m_defaults->registerDefaults({{QLatin1StringView(kShowExperimentalModelsKey), false}});
    // The built-in lists are there at once; the stored configurations join
    // them when the secure store has answered.
    refreshModelLists();
    loadModelConfigurations();
    observeFileSync();
    // The base URL, signed headers and favourite-removal callback have already been moved out of
    // dependencies. Downloads must take those three from the manager's members.
    initializeDownloads(dependencies);
}

ModelManager::~ModelManager() { shutDownDownloads(); }

QString ModelManager::supportFolder() const { return m_folders->applicationSupportFolder(); }

void ModelManager::setShowVoiceModels(bool show)
{
    if (m_showVoiceModels == show)
        return;
    m_showVoiceModels = show;
    emit showVoiceModelsChanged();
}

bool ModelManager::showExperimentalModels() const
{
    return m_defaults->boolValue(QLatin1StringView(kShowExperimentalModelsKey));
}

// Only stores the setting. The visible lists read it at each call, but experimental built-in
// models enter or leave the underlying lists when refreshModelLists runs next.
void ModelManager::setShowExperimentalModels(bool show)
{
    m_defaults->setValue(QLatin1StringView(kShowExperimentalModelsKey), show);
}

// The qualification is needed: inside the class, the member of the same name hides the free
// function.
bool ModelManager::cloudModelsAllowed() const { return velm::cloudModelsAllowed(m_organizationPolicy); }

// Marks the entries refreshModelLists carries over from the present lists instead of taking them
// from the catalogue.
bool ModelManager::hasConfiguredProvider(const Model& model) const
{
    return model.provider == IntelligenceProvider::custom() || model.provider == IntelligenceProvider::ollama();
}

void ModelManager::setVoiceModels(QList<Model> models)
{
    m_voiceModels = std::move(models);
    emit voiceModelsChanged();
}

void ModelManager::setLanguageModels(QList<Model> models)
{
    m_languageModels = std::move(models);
    emit languageModelsChanged();
}

void ModelManager::setRemoteCloudLanguageModels(QList<Model> models)
{
    m_remoteCloudLanguageModels = std::move(models);
    emit remoteCloudLanguageModelsChanged();
    // Follows the assignment because the refresh reads the stored remote models. It also sets both
    // lists again, so their change signals are emitted too.
    refreshModelLists();
}

// Rebuilds both lists under the current setting and policy. Entries with a configured provider are
// read back from the present lists, and the rest is taken afresh from the built-in and remote
// catalogues. With 2 configured and 10 old built-in entries, the 2 stay and the 10 are filtered
// anew. This relies on built-in models using neither configured provider, as such a model would be
// added again at each refresh.
void ModelManager::refreshModelLists()
{
    const bool experimental = showExperimentalModels();
    const bool cloudAllowed = cloudModelsAllowed();
    auto configured = [&](const QList<Model>& models) {
        QList<Model> result;
        std::copy_if(models.cbegin(), models.cend(), std::back_inserter(result),
                     [&](const Model& model) { return hasConfiguredProvider(model); });
        return result;
    };
    auto builtIn = [&](const QList<Model>& models) {
        QList<Model> result;
        std::copy_if(models.cbegin(), models.cend(), std::back_inserter(result), [&](const Model& model) {
            return (!model.experimental || experimental) && (!model.isCloud() || cloudAllowed);
        });
        return result;
    };
    QList<Model> remote;
    // While the policy forbids cloud models the remote ones are left out here but stay in
    // m_remoteCloudLanguageModels, so a later refresh can bring them back.
    if (cloudAllowed) {
        std::copy_if(m_remoteCloudLanguageModels.cbegin(), m_remoteCloudLanguageModels.cend(), std::back_inserter(remote),
                     [&](const Model& model) { return !model.experimental || experimental; });
    }
    // Both lists are complete before either is set, because the setters emit signals and a slot
    // may change what is read here. During voiceModelsChanged the language list is still the
    // previous one.
    QList<Model> voice = configured(m_voiceModels) + builtIn(builtInVoiceModels());
    QList<Model> language = configured(m_languageModels) + builtIn(builtInLanguageModels()) + remote;
    setVoiceModels(std::move(voice));
    setLanguageModels(std::move(language));
}

QList<Model> ModelManager::sortNewModelsFirst(const QList<Model>& models)
{
    QList<Model> sorted = models;
    // Stable, so the order inside each group is kept: A, B(new), C, D(new) becomes B, D, A, C.
    std::stable_partition(sorted.begin(), sorted.end(), [](const Model& model) { return model.isNew; });
    return sorted;
}

QList<Model> ModelManager::visibleVoiceModels() const
{
    // The policy is applied again here because the stored list dates from the last refresh.
    const bool cloudAllowed = cloudModelsAllowed();
    return visibleModels(*this, m_voiceModels, [&](const Model& model) {
        // Formats this build has no engine for (Apple-only, or whisper.cpp
        // missing), and local models with nowhere to download them from.
        const bool unobtainable =
            model.engine == EngineType::ggml && (!model.hostURL || model.hostURL->isEmpty()) && !isModelReady(model);
        return (model.isCloud() && !cloudAllowed) || !isModelEngineAvailable(model) || unobtainable;
    });
}

QList<Model> ModelManager::visibleLanguageModels() const
{
    const bool cloudAllowed = cloudModelsAllowed();
    return visibleModels(*this, m_languageModels, [&](const Model& model) {
        // Organisation models and local servers stay visible even when the policy forbids cloud
        // models.
        return model.isCloud() && !cloudAllowed && !model.isOrgModel && !model.isLocalServer();
    });
}

// Puts featured models first, then organisation models, then featured cloud models, then the rest.
// It starts from the visible list, so a featured id that is hidden or unknown is skipped.
QList<Model> ModelManager::languageModelsFeaturedFirst() const
{
    const QList<Model> visible = visibleLanguageModels();
    QList<Model> top;
    // The loop runs over the ids, so their order, and not that of the visible list, decides the
    // result.
    for (const QString& id : featuredLanguageModelIDs()) {
        if (auto model = firstWhere(visible, hasID(id)))
            top.append(*model);
    }
    std::copy_if(visible.cbegin(), visible.cend(), std::back_inserter(top),
                 [](const Model& model) { return model.isOrgModel; });
    for (const QString& id : featuredCloudLanguageModelIDs()) {
        if (auto model = firstWhere(visible, hasID(id)))
            top.append(*model);
    }
    QSet<QString> topIDs;
    for (const Model& model : top)
        topIDs.insert(model.id);
    QList<Model> result = top;
    for (const Model& model : visible) {
        // The remainder takes only cloud models and those with a configured provider. A local
        // model that is not featured is left out.
        if (!topIDs.contains(model.id) && (model.isCloud() || hasConfiguredProvider(model)))
            result.append(model);
    }
    return result;
}

// Falls back to the built-in catalogues, so an id still resolves when the setting or the policy
// keeps its model out of the current list. languageModel has no such fallback.
std::optional<Model> ModelManager::voiceModel(const QString& id) const
{
    if (auto model = firstWhere(m_voiceModels, hasID(id)))
        return model;
    // The lists kept, not the two put together at each call.
    if (auto model = firstWhere(builtInCloudVoiceModels(), hasID(id)))
        return model;
    return firstWhere(builtInLocalVoiceModels(), hasID(id));
}

std::optional<Model> ModelManager::languageModel(const QString& id) const { return firstWhere(m_languageModels, hasID(id)); }

// Searches the widest set, which includes auxiliary models and dependencies that appear in no list
// of their own.
std::optional<Model> ModelManager::model(const QString& id) const { return firstWhere(allModels(), hasID(id)); }

std::optional<Model> ModelManager::voiceModelNamed(const QString& name) const
{
    return firstWhere(m_voiceModels, [&](const Model& model) { return model.name == name; });
}

std::optional<Model> ModelManager::languageModelNamed(const QString& name) const
{
    return firstWhere(m_languageModels, [&](const Model& model) { return model.name == name; });
}

// Asks the current list only, without the fallback of voiceModel: a model outside the list counts
// as not supporting it.
bool ModelManager::voiceModelSupportsRealtime(const QString& id) const
{
    const auto model = firstWhere(m_voiceModels, hasID(id));
    return model && model->supportsRealtime;
}

Model ModelManager::englishOnlyVariant(const Model& model) const
{
    if (model.id == QLatin1StringView("large"))
        return model;
    // "base" looks up "base.en". An id that already ends in ".en" would give "base.en.en", and
    // when no such model is found the given one is returned.
    return voiceModel(model.id + QStringLiteral(".en")).value_or(model);
}

Model ModelManager::multilingualVariant(const Model& model) const
{
    if (model.id == QLatin1StringView("large"))
        return model;
    // Keeps the part before the first dot and, of that, the part before the first dash: "base.en"
    // gives "base" and "x-v3.en" gives "x". Empty pieces are dropped, so an id of only dots leaves
    // nothing, hence the checks before first(). Without a model of the shortened id the given one
    // comes back.
    const QStringList dotPieces = model.id.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (dotPieces.isEmpty())
        return model;
    const QStringList dashPieces = dotPieces.first().split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (dashPieces.isEmpty())
        return model;
    return voiceModel(dashPieces.first()).value_or(model);
}

QList<Model> ModelManager::installedLocalVoiceModels() const
{
    QList<Model> installed;
    for (const Model& model : m_voiceModels) {
        // A model with no recorded state reads as -1, which can't be mistaken for a progress
        // value. Exactly 1.0 means installed.
        if (!model.isCloud() && isModelEngineAvailable(model) && m_downloadState.value(model.id, -1.0) == 1.0)
            installed.append(model);
    }
    return installed;
}

QList<ModelID> ModelManager::remoteCloudModelIDs(const IntelligenceProvider& provider) const
{
    QList<ModelID> ids;
    for (const Model& model : m_remoteCloudLanguageModels) {
        // Chosen by format, not by the provider field. The id handed out is the model's own
        // modelID where it has one.
        if (model.format == provider)
            ids.append({model.modelID.value_or(model.id), model.name, model.type});
    }
    return ids;
}

// Stores a progress from which 1.0 counts as installed, or forgets the model when given nullopt.
// Forgetting an unknown model emits no signal, while storing emits one even if the value is
// unchanged.
void ModelManager::setDownloadState(const QString& modelID, std::optional<double> progress)
{
    if (progress)
        m_downloadState.insert(modelID, *progress);
    else if (!m_downloadState.remove(modelID))
        return;
    emit downloadStateChanged();
}

// Ready means an engine can run it, its download state is exactly 1.0, no preload is pending or
// running, and its dependencies are downloaded too. At 0.99 it is still downloading.
bool ModelManager::isModelReady(const Model& model) const
{
    auto installed = [this](const QString& id) {
        const auto found = m_downloadState.constFind(id);
        return found != m_downloadState.cend() && *found == 1.0;
    };
    // Files synced from another machine, or a mode naming its model, never
    // make a model ready that no engine here can run.
    if (unavailableEngineError(model))
        return false;
    // A recorded state of 1.0 is not enough for archive models. This checks the files on disk at
    // each call, so avoid calling it in tight loops.
    if (model.archiveModelPath && !model.isInstallComplete(supportFolder()))
        return false;
    if (!installed(model.id) || m_pendingPreloads.contains(model.id) || m_preloadStartedAt.contains(model.id))
        return false;
    return std::all_of(model.dependencies.cbegin(), model.dependencies.cend(),
                       [&](const Model& dependency) { return installed(dependency.id); });
}

QList<Model> ModelManager::allModels() const
{
    QList<Model> models = m_voiceModels + m_languageModels + Model::auxiliaryModels();
    QSet<QString> ids;
    for (const Model& model : models)
        ids.insert(model.id);
    // Fixed before anything is appended, so only dependencies of the catalogue's own models are
    // added, not the dependencies of those dependencies. The id set keeps one shared by two models
    // from being added twice.
    const qsizetype catalogueSize = models.size();
    for (qsizetype i = 0; i < catalogueSize; ++i) {
        const std::vector<Model> dependencies = models[i].dependencies; // appending may move the list
        for (const Model& dependency : dependencies) {
            if (!ids.contains(dependency.id)) {
                ids.insert(dependency.id);
                models.append(dependency);
            }
        }
    }
    return models;
}

QList<Model> ModelManager::manifestManagedModels() const
{
    QList<Model> managed;
    // Goes through allModels so that manifest-managed dependencies are found as well.
    for (const Model& model : allModels()) {
        if (model.manifestManaged)
            managed.append(model);
    }
    return managed;
}

bool ModelManager::containsModel(const Model& model) const
{
    return m_voiceModels.contains(model) || m_languageModels.contains(model);
}

void ModelManager::observeFileSync()
{
    m_notifications->addObserver(QString(notifications::filesyncFileUpdated), this, [this](const Notification& note) {
        // Other synced files pass through the same notification. Only a string object that
        // mentions the models folder triggers a reload.
        if (note.object.typeId() != QMetaType::QString || !note.object.toString().contains(QLatin1StringView("models/")))
            return;
        logMessage(QStringLiteral("Model file updated via filesync, reloading..."));
        // The update is announced after the reload has finished, so listeners don't read the old
        // lists. With the manager as context, the callback is dropped if it is destroyed first.
        QCoro::connect(loadModelConfigurations(), this, [this] {
            m_notifications->postOnMain(QString(kCustomModelsUpdatedNotification));
        });
    });
}

} // namespace velm
