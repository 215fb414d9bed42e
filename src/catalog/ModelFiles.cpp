// Where a model's files lie under the Application Support folder, and
// whether they are complete.
#include "catalog/Model.h"

#include "util/FileUtilities.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace velm {
namespace {

QString joined(const QString& folder, const QString& name) { return folder + QLatin1Char('/') + name; }

// Gives nullopt for a missing path, a folder, a file that can't be opened, or one whose reading
// fails part way. An empty file is not a failure: it gives an empty byte array.
std::optional<QByteArray> readWhole(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray data = file.readAll();
    // readAll has no failure result of its own, so the file's error state is what tells a read cut
    // short from a complete one.
    if (file.error() != QFile::NoError)
        return std::nullopt;
    return data;
}

std::optional<QString> readUtf8(const QString& path)
{
    const auto data = readWhole(path);
    if (!data)
        return std::nullopt;
    // Stateless makes a multi-byte sequence cut off at the end count as an error. With the default
    // flags the decoder would hold it back for a next piece, and the damaged text would pass.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(*data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Asset names come from the catalogue or the manifest: plain names only.
bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && name != QLatin1StringView(".") && name != QLatin1StringView("..");
}

} // namespace

// Models whose file belongs in the "models" subfolder although an older copy may lie directly in
// the support folder. localFileURL moves such a copy the first time it is looked up.
const QSet<QString>& relocatedLanguageModelIDs()
{
    static const QSet<QString> ids{QStringLiteral("tiny-aya-global-q4_k_m"), QStringLiteral("qwen3.5-2b-q4_k_m")};
    return ids;
}

// An empty name means the model has no file, which localFileURL and deleteModelFiles test for. For
// ggml the type decides: id "x" gives "x.gguf" for a language model and "ggml-x.bin" for any other
// type.
QString Model::localFileName() const
{
    switch (engine) {
    case EngineType::ggml:
        return type == ModelType::language ? id + QStringLiteral(".gguf") : QStringLiteral("ggml-") + id + QStringLiteral(".bin");
    case EngineType::coreml:
        return id + QStringLiteral(".mlmodelc");
    case EngineType::cloud:
        return QString();
    case EngineType::argmax:
    case EngineType::mlx:
    case EngineType::velmovocab:
        return id;
    }
    return QString();
}

// A lookup with a side effect: for a relocated model it may create the "models" folder and move
// the file there. A model without a file name gets the support folder itself, so callers that
// delete or write must rule that case out first.
QString Model::localFileURL(const QString& supportFolder) const
{
    const QString legacy = localFileName().isEmpty() ? supportFolder : joined(supportFolder, localFileName());
    if (!relocatedLanguageModelIDs().contains(id))
        return legacy;
    const QString current = joined(supportFolder + QStringLiteral("/models"), localFileName());
    // The new place wins when both exist, so an old copy never replaces a file already in
    // "models".
    if (QFileInfo::exists(current))
        return current;
    if (QFileInfo::exists(legacy)) {
        QDir().mkpath(QFileInfo(current).absolutePath());
        QFile::rename(legacy, current);
    }
    return current;
}

// The folder a model fills, or nullopt for a model that is a single file or has none.
// ModelInstaller::install uses this answer to choose between unpacking an archive and moving a
// file, so a new case here also changes how the model is installed and deleted.
std::optional<QString> Model::installDirectory(const QString& supportFolder) const
{
    const QString models = supportFolder + QStringLiteral("/models/");
    // Asked before the engine: a model with an archive path lies under this folder by its id,
    // whatever engine runs it.
    if (archiveModelPath)
        return models + QStringLiteral("velmodiarize/streaming-eend/") + id;
    switch (engine) {
    case EngineType::argmax: {
        if (!argmaxRepo)
            return std::nullopt;
        const QString repository = models + QLatin1StringView(kArgmaxVendorFolder) + QLatin1Char('/') + *argmaxRepo;
        // A repository that holds just this model is the folder itself. Otherwise each model has a
        // subfolder: repo "r" and id "m" give ".../r/m", while repo "m" and id "m" give ".../m".
        return *argmaxRepo == id ? repository : joined(repository, id);
    }
    case EngineType::mlx:
        // Other formats of this engine have no install folder, and callers fall back to
        // localFileURL.
        if (format == IntelligenceProvider::cohere())
            return models + QStringLiteral("cohere-transcribe/") + id;
        return std::nullopt;
    case EngineType::velmovocab:
        return models + QStringLiteral("velmovocab/") + id;
    case EngineType::coreml:
        return joined(supportFolder, localFileName());
    case EngineType::cloud:
    case EngineType::ggml:
        return std::nullopt;
    }
    return std::nullopt;
}

QString Model::coreMLModelURL(const QString& supportFolder) const
{
    const QString folder = installDirectory(supportFolder).value_or(localFileURL(supportFolder));
    // "model.mlmodelc" is the fixed name prepareBundle in the installer gives the bundle, whatever
    // it was called in the archive. The two must stay the same.
    return archiveModelPath ? joined(folder, QStringLiteral("model.mlmodelc")) : folder;
}

// Without a recorded archive digest, existence is enough. With one, three things must hold: the
// "archive.sha256" file names the catalogue's digest, each listed asset still has its own digest,
// and the bundle contains "coremldata.bin". Assets are read whole and hashed at each call, so the
// cost grows with their size.
bool Model::isInstallComplete(const QString& supportFolder) const
{
    if (engine == EngineType::cloud)
        return false;
    const QString folder = installDirectory(supportFolder).value_or(localFileURL(supportFolder));
    if (!archiveSHA256)
        return QFileInfo::exists(folder);
    const auto recorded = readUtf8(joined(folder, QStringLiteral("archive.sha256")));
    // An exact comparison: a trailing newline or upper-case digits would make the install count as
    // incomplete. A changed digest in the catalogue has the same effect, so an installed older
    // archive stops being complete.
    if (!recorded || *recorded != *archiveSHA256)
        return false;
    if (archiveAssetSHA256) {
        for (auto it = archiveAssetSHA256->cbegin(); it != archiveAssetSHA256->cend(); ++it) {
            if (!isPlainFileName(it.key()))
                return false;
            const auto data = readWhole(joined(folder, it.key()));
            if (!data)
                return false;
            const QString digest = QString::fromLatin1(QCryptographicHash::hash(*data, QCryptographicHash::Sha256).toHex());
            if (digest != it.value())
                return false;
        }
    }
    return QFileInfo::exists(joined(coreMLModelURL(supportFolder), QStringLiteral("coremldata.bin")));
}

// Archive models must pass the full check, others need only exist. Dependencies are tested for
// existence alone, and one missing dependency makes the whole model absent.
bool Model::isPresentOnDisk(const QString& supportFolder) const
{
    if (archiveModelPath && !isInstallComplete(supportFolder))
        return false;
    auto locationExists = [&](const Model& model) {
        const QString location = model.installDirectory(supportFolder).value_or(model.localFileURL(supportFolder));
        return !location.isEmpty() && QFileInfo::exists(location);
    };
    if (!locationExists(*this))
        return false;
    for (const Model& dependency : dependencies) {
        if (!locationExists(dependency))
            return false;
    }
    return true;
}

// A model with an install folder loses the whole folder, a single-file model just its file.
// Dependencies stay, as other models may share them.
void deleteModelFiles(const Model& model, const QString& supportFolder)
{
    if (const auto folder = model.installDirectory(supportFolder)) {
        QDir(*folder).removeRecursively();
        return;
    }
    // A cloud model has no file: its "location" is the support folder itself.
    if (model.localFileName().isEmpty())
        return;
    // For a relocated model this call may first move an old copy to the new place, which is then
    // the file deleted.
    const QString file = model.localFileURL(supportFolder);
    if (QFileInfo::exists(file))
        removeItemLogged(file);
}

std::optional<QString> applicationResourcesFolder()
{
    const QString folder = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/velmorandine"));
    if (QFileInfo(folder).isDir())
        return folder;
    return std::nullopt;
}

// Gives nullopt when the model names no template, the resources folder is absent, or the template
// file is not in it.
std::optional<QString> Model::chatTemplateURL() const
{
    if (!chatTemplate)
        return std::nullopt;
    const auto resources = applicationResourcesFolder();
    if (!resources)
        return std::nullopt;
    const QString path = *resources + QStringLiteral("/ChatTemplates/") + rawValue(*chatTemplate) + QStringLiteral(".jinja");
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return path;
}

QString vadModelURL()
{
    // Worked out once and kept for the life of the process, so the first call must come after the
    // QCoreApplication exists: applicationDirPath depends on it.
    static const QString path = [] {
        const QString folder = applicationResourcesFolder().value_or(QCoreApplication::applicationDirPath());
        return joined(folder, QStringLiteral("vad-v2.mlmodelc"));
    }();
    return path;
}

} // namespace velm
