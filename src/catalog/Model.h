#pragma once

#include "catalog/IntelligenceProvider.h"
#include "catalog/ModelTypes.h"

#include <QJsonValue>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <optional>
#include <vector>

namespace velm {

struct ModelConfiguration;

/// Edition shown after a model's name.
enum class ModelEdition { lite, english, cloud, custom, ollama };

/// One entry of the model catalogue: a voice, language, voice-activity,
/// segmentation or embedding model, local or in the cloud. A plain value;
/// two models are equal when every field is equal. Fields keep the stored
/// data's names; every producer sets every field.
struct Model {
    QString id;
    QString name;
    std::optional<QString> description;
    std::optional<QString> updateDescription;
    ModelType type = ModelType::voice;
    EngineType engine = EngineType::cloud;
    QString language; ///< "en", another code, "all" or "auto"
    bool translation = false;
    int maxTokens = 0;
    std::optional<int> contextWindow;
    int speed = 0;
    int accuracy = 0;
    QString size;
    std::optional<QString> hostScheme;
    std::optional<QString> hostURL; ///< Endpoint host, or the download address of a local entry.
    std::optional<int> hostPort;
    std::optional<QString> modelID;
    std::optional<QString> APIKey; ///< In clear, in memory only.
    std::optional<ChatTemplate> chatTemplate;
    std::optional<QStringList> stopWords;
    IntelligenceProvider provider;
    IntelligenceProvider format;
    std::optional<QString> completionPath;
    std::optional<QMap<QString, QString>> queryParams;
    QStringList bundledLanguageModelIDs;
    bool experimental = false;
    bool deprecated = false;
    bool isNew = false;
    bool supportsRealtime = false;
    bool supportsDiarization = false;
    bool supportsAutoLanguageDetection = false;
    bool supportsOpus = false;
    std::optional<QString> argmaxRepo;
    std::vector<Model> dependencies;
    std::optional<QString> archiveModelPath;
    std::optional<QString> archiveSHA256;
    std::optional<qint64> archiveBytes;
    std::optional<QMap<QString, QString>> archiveAssetSHA256;
    bool manifestManaged = false;
    bool isOrgModel = false;

    bool operator==(const Model&) const = default;

    bool isCloud() const { return engine == EngineType::cloud; }

    // Built from stored or received data.
    /// A cloud model of the custom provider for a configured endpoint.
    static Model fromConfiguration(const ModelConfiguration& configuration);
    /// One entry of the remote cloud list; none without a text "id" and "name".
    static std::optional<Model> fromRemoteCloudEntry(const QJsonValue& entry);

    /// The two built-in support models: the vocabulary audio model, then the
    /// speaker-diarization model.
    static const QList<Model>& auxiliaryModels();

    // Names.
    std::optional<ModelEdition> edition() const;
    /// The name with the English edition suffix, as recording metadata stores it.
    QString qualifiedName() const;
    /// The name with the edition suffix in the user's language.
    QString fullName() const;
    /// The localised "<name> (<edition>)"; `locale` "en" gives the English form.
    static QString localizedQualifiedName(const QString& name, std::optional<ModelEdition> edition,
                                          const std::optional<QLocale>& locale = std::nullopt);

    // Endpoints.
    /// Served by a model server on this machine.
    bool isLocalServer() const;
    /// The full request address of a custom endpoint; none for other models,
    /// without a host, or when the parts form no URL.
    std::optional<QString> customEndpointURLString() const;
    bool isLocalOpenAIFormatModel() const;
    bool showsProviderLogo() const;

    /// Streamed output without a trailing partial stop word and, when the
    /// model has stop words, without any stop word and trimmed.
    QString cleanedOutput(const QString& text) const;

    // Files, relative to the Application Support folder `supportFolder`.
    /// The single-file name: <id>.gguf, ggml-<id>.bin, <id>.mlmodelc, <id> or "".
    QString localFileName() const;
    /// The single-file location. For the relocated language models, moves a
    /// file left at the top of the folder into "models" first (errors ignored).
    QString localFileURL(const QString& supportFolder) const;
    /// The install folder of archive and bundle models; none for single files.
    std::optional<QString> installDirectory(const QString& supportFolder) const;
    /// The compiled model bundle folder.
    QString coreMLModelURL(const QString& supportFolder) const;
    /// The model's files are in place (and match their recorded digests).
    bool isInstallComplete(const QString& supportFolder) const;
    /// The model's and its dependencies' install locations exist on disk.
    bool isPresentOnDisk(const QString& supportFolder) const;
    /// The chat template resource of a local language model, when shipped.
    std::optional<QString> chatTemplateURL() const;
};

/// Query items of a string map, one per entry, in the map's order.
QUrlQuery queryItems(const QMap<QString, QString>& parameters);

/// Removes a model's install folder (failure ignored) or, without one, its
/// single file (failure logged). Never throws.
void deleteModelFiles(const Model& model, const QString& supportFolder);

/// The vendor folder under "models" that holds every argmax install.
inline constexpr auto kArgmaxVendorFolder = "argmax";

/// The built-in language models whose single file lives in "models".
const QSet<QString>& relocatedLanguageModelIDs();

/// The application's read-only resources folder (chat templates, bundled
/// models); none when it cannot be found.
std::optional<QString> applicationResourcesFolder();

/// The voice-activity model shipped with the application.
QString vadModelURL();

} // namespace velm

Q_DECLARE_METATYPE(velm::Model)
