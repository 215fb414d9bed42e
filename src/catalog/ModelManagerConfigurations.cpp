// Custom and organisation model configurations: models/<id>.json in the user
// data folder, with the API key protected by key material from the secure
// store.
#include "catalog/FileSyncQueue.h"
#include "catalog/ModelConfigurationReader.h"
#include "catalog/ModelManager.h"
#include "platform/SecureStore.h"
#include "util/AppFolders.h"
#include "util/Encryption.h"
#include "util/FileUtilities.h"
#include "util/Logger.h"
#include "util/NotificationCenter.h"
#include "util/PrettyJson.h"
#include "util/Timeout.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRandomGenerator>

namespace velm {
namespace {

// Draws 32 bytes from the operating system's secure generator and returns them as 44 characters of
// Base64. Text is used because the secure store's write takes a string. The value is random, so a
// lost one cannot be made again.
QString newKeyMaterial()
{
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(bytes.toBase64());
}

// The protected key stored in an existing file, when there is one.
std::optional<QString> storedSealedKey(const QString& path)
{
    // Every failure ends in none: an unreadable file through the catch, and malformed JSON because
    // it parses to an empty object whose values are undefined.
    QByteArray data;
    try {
        data = readFileContents(path, FileSizeLimit::jsonStore);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const QJsonObject object = QJsonDocument::fromJson(data).object();
    const QJsonValue key = object.value(QLatin1StringView("APIKey"));
    const QJsonValue encrypted = object.value(QLatin1StringView("APIKeyEncrypted"));
    // Only a literal true counts as the flag; a missing flag, 1 or "true" does not. A key in the
    // clear must not be returned here, because saveModelConfiguration writes the result back
    // marked as encrypted.
    if (!key.isString() || !encrypted.isBool() || !encrypted.toBool())
        return std::nullopt;
    return key.toString();
}

} // namespace

// Must pass before configurationPath is used, since that function joins the id as it stands. Both
// slash kinds are refused on every platform, and so is a null character, which would end the name
// early in system calls. For example "my.model" passes and "a/b" does not.
bool ModelManager::isValidConfigurationID(const QString& id)
{
    return !id.isEmpty() && id != QLatin1StringView(".") && id != QLatin1StringView("..")
        && !id.contains(QLatin1Char('/')) && !id.contains(QLatin1Char('\\')) && !id.contains(QChar(0));
}

QString ModelManager::modelsFolder() const { return m_folders->appSubfolder(QStringLiteral("models")); }

// Does no checking of its own. The id "local-1" gives "<models folder>/local-1.json".
QString ModelManager::configurationPath(const QString& id) const
{
    return modelsFolder() + QLatin1Char('/') + id + QStringLiteral(".json");
}

// Returns the stored material, or makes and stores new material when there is none and
// createWhenMissing is true. Saving passes true; loading passes false, because new material could
// not open anything already sealed. None with no failure text means that nothing is stored and
// nothing was to be created.
QCoro::Task<std::optional<QString>> ModelManager::readKeyMaterial(bool createWhenMissing)
{
    // The manager can be destroyed during either wait below. The store pointer and the time limit
    // are therefore copied first, and members are touched afterwards only through this guarded
    // pointer.
    QPointer<ModelManager> self(this);
    SecureStore* store = m_secureStore;
    const double limit = m_secureStoreTimeLimit;
    const auto fail = [self](const QString& why) {
        logErrorMessage(QStringLiteral("Could not use the key material of stored API keys: ") + why);
        if (self)
            self->m_lastConfigurationSaveFailure = why;
    };
    // A keyring that waits for a prompt nobody answers (no keyring set up,
    // no one at the screen) would otherwise never end the call.
    SecureStoreRead stored;
    try {
        auto reading = runWithTimeout(limit, [store](std::stop_token) -> QCoro::Task<SecureStoreRead> {
            auto read = store->read(QString::fromLatin1(kAPIKeyMaterialItem));
            co_return co_await read;
        });
        stored = co_await reading;
    } catch (const TimeoutError&) {
        fail(QCoreApplication::translate("ModelManager", "The system keyring did not answer. Unlock or set up a keyring, then save again."));
        co_return std::nullopt;
    }
    if (stored.found())
        co_return stored.secret.trimmed();
    // A failed read is kept apart from a missing item. Creating material here could overwrite
    // material that exists but is unreadable just now, and every key sealed with it would be lost.
    if (stored.status == SecureStoreRead::Status::failed) {
        fail(QCoreApplication::translate("ModelManager", "The system keyring could not be read: %1")
                 .arg(stored.errorMessage));
        co_return std::nullopt;
    }
    if (!createWhenMissing)
        co_return std::nullopt;
    const QString material = newKeyMaterial();
    bool written = false;
    try {
        auto writing = runWithTimeout(limit, [store, material](std::stop_token) -> QCoro::Task<bool> {
            auto write = store->write(QString::fromLatin1(kAPIKeyMaterialItem), material);
            co_return co_await write;
        });
        written = co_await writing;
    } catch (const TimeoutError&) {
        fail(QCoreApplication::translate("ModelManager", "The system keyring did not answer. Unlock or set up a keyring, then save again."));
        co_return std::nullopt;
    }
    // The material is handed out only after the store has confirmed it. Otherwise a key could be
    // sealed with material that is gone at the next start.
    if (!written) {
        fail(QCoreApplication::translate("ModelManager", "The system keyring refused to store a key. Unlock or set up a keyring, then save again."));
        co_return std::nullopt;
    }
    co_return material;
}

// Settles what happens to the key, seals what needs sealing, writes the file, reloads all
// configurations and only then queues the upload and notifies. Every refusal returns before the
// file is written, so the previous file and the published lists stay as they were.
QCoro::Task<bool> ModelManager::saveModelConfiguration(ModelConfiguration configuration)
{
    QPointer<ModelManager> self(this);
    m_lastConfigurationSaveFailure.clear();
    if (!isValidConfigurationID(configuration.id)) {
        logErrorMessage(QStringLiteral("Refusing to save a model configuration whose id is not a file name: ")
                        + configuration.id);
        m_lastConfigurationSaveFailure =
            QCoreApplication::translate("ModelManager", "The model's id cannot be used as a file name.");
        co_return false;
    }
    const QString path = configurationPath(configuration.id);
    const QString key = configuration.APIKey.trimmed();
    // A blank key normally means that the model has none. When the model is marked as needing its
    // key, blank means that the user left the field alone, so the sealed text is carried over from
    // the existing file. This has to be read before the file is overwritten.
    const auto keptSealedKey = key.isEmpty() && needsAPIKey(configuration.id) ? storedSealedKey(path) : std::nullopt;
    // Three cases follow. A new key is sealed; a blank key with a kept one reuses the old sealed
    // text without key material; any other blank key is stored as empty. A key of only spaces
    // counts as blank, since it was trimmed above.
    const bool sealsKey = !keptSealedKey && !key.isEmpty();
    // Query parameters often carry a key ("?api_key=..."): they are sealed
    // as the key is.
    const bool sealsParameters = configuration.queryParams && !configuration.queryParams->isEmpty();
    // A server without a key needs no keyring: nothing is asked of it and
    // nothing is stored in it.
    std::optional<QString> material;
    if (sealsKey || sealsParameters) {
        auto materialRead = readKeyMaterial(true);
        material = co_await materialRead;
        if (!self)
            co_return false;
        // Without key material the key would be written in the clear: refuse.
        if (!material) {
            logErrorMessage(QStringLiteral("Could not save model ") + configuration.name
                            + QStringLiteral(": its API key cannot be protected"));
            co_return false;
        }
    }

    // The copy takes the sealed values, while configuration keeps the plain query parameters that
    // are still needed further down.
    ModelConfiguration stored = configuration;
    if (keptSealedKey) {
        // The stored key could not be opened and no new one was entered:
        // keep it as it is, it may open again with the right key material.
        stored.APIKey = *keptSealedKey;
        stored.APIKeyEncrypted = true;
    } else if (sealsKey) {
        const auto sealed = encryptString(key, *material);
        if (!sealed) {
            m_lastConfigurationSaveFailure =
                QCoreApplication::translate("ModelManager", "The API key could not be encrypted.");
            co_return false;
        }
        stored.APIKey = *sealed;
        stored.APIKeyEncrypted = true;
    } else {
        stored.APIKey.clear();
        stored.APIKeyEncrypted = false;
    }
    QJsonObject object = stored.toJson();
    // The parameters are sealed together as one compact JSON object, such as {"api_key":"x"}, and
    // stored under a separate name. The plain entry has to be removed from the object, or the
    // values would also be written readable.
    if (sealsParameters) {
        object.remove(QStringLiteral("queryParams"));
        QJsonObject parameters;
        for (auto it = configuration.queryParams->cbegin(); it != configuration.queryParams->cend(); ++it)
            parameters.insert(it.key(), it.value());
        const auto sealedParameters =
            encryptString(QString::fromUtf8(QJsonDocument(parameters).toJson(QJsonDocument::Compact)), *material);
        if (!sealedParameters) {
            m_lastConfigurationSaveFailure =
                QCoreApplication::translate("ModelManager", "The API URL's parameters could not be encrypted.");
            co_return false;
        }
        object.insert(QString::fromLatin1(kSealedQueryParamsKey), *sealedParameters);
    }

    try {
        writePrettyJSON(QJsonValue(object), path);
    } catch (const std::exception& error) {
        logErrorMessage(QStringLiteral("Could not save model ") + localizedDescriptionOf(error));
        m_lastConfigurationSaveFailure = localizedDescriptionOf(error);
        co_return false;
    }

    // Reloading comes before the upload and the notification, so observers that react to it find
    // the saved model in the lists.
    co_await loadModelConfigurations();
    // The file is already written at this point, so the save counts as successful even though the
    // manager is gone.
    if (!self)
        co_return true;
    logMessage(QStringLiteral("Queueing model configuration for sync: ") + QFileInfo(path).fileName());
    if (m_fileSync)
        m_fileSync->queueUpload(path);
    m_notifications->postOnMain(QString(kCustomModelsUpdatedNotification));
    co_return true;
}

// Runs without suspending: the file goes first, then the entries in both lists, then the
// bookkeeping for the id. The notification is posted last, when the lists no longer hold the
// configured entry.
void ModelManager::deleteModelConfiguration(const Model& model)
{
    if (!isValidConfigurationID(model.id)) {
        logErrorMessage(QStringLiteral("Refusing to delete a model configuration whose id is not a file name: ")
                        + model.id);
        return;
    }
    const QString path = configurationPath(model.id);
    removeItemLogged(path);

    auto withoutID = [&](const QList<Model>& models) {
        QList<Model> kept;
        std::copy_if(models.cbegin(), models.cend(), std::back_inserter(kept),
                     [&](const Model& candidate) { return candidate.id != model.id; });
        return kept;
    };
    // Entries are dropped by id from both lists before refreshModelLists, which builds on the
    // configured entries still present and would otherwise keep the deleted one.
    setLanguageModels(withoutID(m_languageModels));
    setVoiceModels(withoutID(m_voiceModels));
    m_configurationProviderIDs.remove(model.id);
    if (m_modelsNeedingAPIKey.remove(model.id))
        emit modelsNeedingAPIKeyChanged();
    refreshModelLists();

    logMessage(QStringLiteral("Queueing model configuration for remote deletion: ") + QFileInfo(path).fileName());
    if (m_fileSync)
        m_fileSync->queueDelete(path);
    m_notifications->postOnMain(QString(kCustomModelsUpdatedNotification));
}

// Removes the configured entries from both lists, reads each file again and appends what it finds,
// so repeated calls add no duplicates. Keys found in the clear are sealed at the end through
// saveModelConfiguration, which calls back into this method.
QCoro::Task<> ModelManager::loadModelConfigurations()
{
    QPointer<ModelManager> self(this);
    const QStringList files = contentsOfDirectoryLogged(modelsFolder());
    // The keyring is asked only when a file holds something sealed: models
    // without a key never cause a keyring prompt.
    std::optional<QString> material;
    if (std::any_of(files.cbegin(), files.cend(), configurationNeedsKeyMaterial)) {
        auto reading = readKeyMaterial(false);
        material = co_await reading;
        if (!self)
            co_return;
    }

    auto withoutConfigured = [&](const QList<Model>& models) {
        QList<Model> kept;
        std::copy_if(models.cbegin(), models.cend(), std::back_inserter(kept),
                     [&](const Model& model) { return !hasConfiguredProvider(model); });
        return kept;
    };
    // Taken after the keyring wait, so that changes made to the lists during the wait are kept.
    QList<Model> voice = withoutConfigured(m_voiceModels);
    QList<Model> language = withoutConfigured(m_languageModels);
    setVoiceModels(voice);
    setLanguageModels(language);

    QHash<QString, QString> providerIDs;
    QSet<QString> needingKey;
    QList<ModelConfiguration> keysInTheClear;
    for (const QString& file : files) {
        auto read = readModelConfiguration(file, material);
        if (!read)
            continue;
        // Rewriting is limited to files named after their own id. If a.json held the id "b",
        // saving would write b.json and leave the clear key in a.json.
        if (read->clearKeyConfiguration && isValidConfigurationID(read->clearKeyConfiguration->id) &&
            configurationPath(read->clearKeyConfiguration->id) == file)
            keysInTheClear.append(*read->clearKeyConfiguration);
        if (read->model.type == ModelType::voice)
            voice.append(read->model);
        else if (read->model.type == ModelType::language)
            language.append(read->model);
        else
            continue;
        providerIDs.insert(read->model.id, read->providerID);
        if (read->apiKeyUnreadable) {
            logErrorMessage(QStringLiteral("The API key of model ") + read->model.name
                            + QStringLiteral(" could not be opened; it must be entered again"));
            needingKey.insert(read->model.id);
        }
    }
    // Replaced as a whole, so ids whose files have gone disappear with them.
    m_configurationProviderIDs = providerIDs;
    setVoiceModels(voice);
    setLanguageModels(language);
    // Compared first, so that a reload with the same result emits no signal.
    if (needingKey != m_modelsNeedingAPIKey) {
        m_modelsNeedingAPIKey = needingKey;
        emit modelsNeedingAPIKeyChanged();
    }
    refreshModelLists();

    // A key written into a model file by hand stays in the clear only until
    // this first read: the file is stored again with the key encrypted, as
    // the model form stores it. Saving reads the files again.
    for (const ModelConfiguration& configuration : keysInTheClear) {
        logMessage(QStringLiteral("Encrypting the API key written in the clear in model file ") + configuration.id +
                   QStringLiteral(".json"));
        // This does not recurse without end: a successful save leaves an encrypted key for the
        // nested load to find, and a failed save returns before it loads.
        const bool saved = co_await saveModelConfiguration(configuration);
        if (!self)
            co_return;
        if (!saved)
            logErrorMessage(QStringLiteral("The API key in model file ") + configuration.id +
                            QStringLiteral(".json stays in the clear: the keyring cannot keep its key material"));
    }
}

QSet<QString> ModelManager::removeUnprovisionedOrgModels(const QSet<QString>& provisionedIDs)
{
    // The candidates are a separate list, because each deletion below replaces the published
    // lists. With "a" and "b" installed and only "a" provisioned, "b" is deleted and returned.
    const QList<Model> candidates = orgModelsNoLongerProvisioned(m_voiceModels + m_languageModels, provisionedIDs);
    QSet<QString> removed;
    for (const Model& candidate : candidates) {
        logMessage(QStringLiteral("Removing org model no longer provisioned by the organization: ") + candidate.id);
        if (m_removeFavoriteModel)
            m_removeFavoriteModel(candidate.id);
        deleteModelConfiguration(candidate);
        removed.insert(candidate.id);
    }
    return removed;
}

// Searches only the language models and returns the key of the first configured one whose file
// names this provider. The result is empty when none matches or the match has no key.
QString ModelManager::storedAPIKey(const IntelligenceProvider& provider) const
{
    // The custom provider does not identify one particular service, so no stored key can be chosen
    // for it.
    if (provider == IntelligenceProvider::custom())
        return QString();
    // Configured models all carry the custom provider; the provider the user
    // chose for each is the one stored in its file.
    for (const Model& model : m_languageModels) {
        if (hasConfiguredProvider(model) && m_configurationProviderIDs.value(model.id) == provider.id)
            return model.APIKey.value_or(QString());
    }
    return QString();
}

} // namespace velm
