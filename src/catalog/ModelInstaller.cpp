/*
 * Checks a downloaded file against the catalogue and moves it into the place the model says it
 * belongs. Control starts in install, which verifies the download and then takes one of two paths:
 * a plain move for a single file, or unpacking into a staging folder that is checked before it is
 * swapped in. Both paths end in a rename, so the download and its staging folder must be on the
 * same file system as the destination. Failures travel as exceptions, and the archive path removes
 * its staging folder before passing one on.
 */
#include "catalog/ModelInstaller.h"

#include "catalog/ArchiveExtractor.h"
#include "catalog/EngineSupport.h"
#include "catalog/ModelInstallError.h"
#include "util/FileUtilities.h"
#include "util/Logger.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstdio>

namespace velm {
namespace {

QString stagedPath(const QString& folder, const QString& name)
{
    return folder + QLatin1Char('/') + name;
}

// Deletes a file, folder or link and ignores failures, so it can run while another error is being
// handled. A missing path is simply left alone.
void removeQuietly(const QString& path)
{
    QFileInfo info(path);
    // isDir follows links, so without the link test a link to a folder would have its target
    // emptied. Here only the link goes. The next branch asks isSymLink as well because exists is
    // false for a link whose target is gone.
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else if (info.exists() || info.isSymLink())
        QFile::remove(path);
}

void makeFolder(const QString& path)
{
    if (!QDir().mkpath(path))
        throw fileWriteError(path, errno ? errno : EACCES);
}

// rename(2): atomic, replaces an existing file, fails on a non-empty folder.
void moveItem(const QString& from, const QString& to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw fileWriteError(to, errno);
}

// The name shares the destination's parent folder, which keeps the later rename on one file
// system, and the leading dot hides it. "/s/x" with "-backup-" becomes "/s/.x-backup-" plus a
// fresh UUID, so two runs don't collide.
QString temporarySibling(const QString& destination, const char* kind)
{
    const QFileInfo info(destination);
    return stagedPath(info.absolutePath(), QLatin1Char('.') + info.fileName() + QLatin1StringView(kind) +
                                               QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

// Moves the installed item aside, puts the new one in place and drops the
// old one; the old item comes back when the swap fails.
void replaceItem(const QString& destination, const QString& replacement)
{
    // Moving the old item away first is what makes this work for folders, since a rename onto a
    // filled folder fails.
    const QString backup = temporarySibling(destination, "-backup-");
    moveItem(destination, backup);
    try {
        moveItem(replacement, destination);
    } catch (...) {
        std::rename(QFile::encodeName(backup).constData(), QFile::encodeName(destination).constData());
        removeQuietly(backup);
        throw;
    }
    removeQuietly(backup);
}

// Runs for single files and archives alike. A model without a digest is accepted unchecked, even
// if it has a byte count, while a digest without a byte count fails. The digest is compared with
// lower-case digits, so the catalogue must record it that way.
void verifyArchive(const QString& file, const Model& model)
{
    if (!model.archiveSHA256)
        return;
    const QString digest = ModelInstaller::sha256OfFile(file);
    const qint64 size = QFileInfo(file).size();
    if (digest != *model.archiveSHA256 || !model.archiveBytes || *model.archiveBytes != size)
        throw ModelInstallError::verificationFailed(model.name);
}

// Asset names become paths below the staging folder, and a separator or ".." would let one point
// outside it.
bool isPlainStagedName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           name != QLatin1StringView(".") && name != QLatin1StringView("..");
}

// The Core ML bundle of an extracted archive, checked asset by asset.
void prepareBundle(const QString& staging, const Model& model)
{
    // Only a string is built here. The path is not touched on disk until unsafeEntryReason has
    // found nothing against it.
    const QString package = stagedPath(staging, *model.archiveModelPath);
    if (ArchiveExtractor::unsafeEntryReason(*model.archiveModelPath) || !QFileInfo::exists(package))
        throw ModelInstallError::bundleIncomplete(model.name);
    if (QFileInfo(package).suffix() == QLatin1StringView("mlpackage")) {
        // Compiling a package needs the Core ML compiler, which only exists
        // on the platform that runs these models.
        throw DomainError(QStringLiteral("CoreMLCompiler"), 1,
                          QStringLiteral("Compiling Core ML models is not available on this system."));
    }
    const QString bundle = stagedPath(staging, QStringLiteral("model.mlmodelc"));
    // Cleaned paths make "./model.mlmodelc" equal to "model.mlmodelc", so a bundle already in
    // place is not moved. One at "a/b.mlmodelc" is renamed to the fixed name Model::coreMLModelURL
    // expects.
    if (QDir::cleanPath(package) != QDir::cleanPath(bundle))
        moveItem(package, bundle);
    if (!QFileInfo::exists(stagedPath(bundle, QStringLiteral("coremldata.bin"))))
        throw ModelInstallError::bundleIncomplete(model.name);
    if (model.archiveAssetSHA256) {
        // Assets are looked up at the top of the staging folder, beside the bundle.
        // Model::isInstallComplete later looks for them at the same place in the install folder.
        for (auto it = model.archiveAssetSHA256->cbegin(); it != model.archiveAssetSHA256->cend(); ++it) {
            if (!isPlainStagedName(it.key()) || !QFileInfo(stagedPath(staging, it.key())).isFile())
                throw ModelInstallError::bundleIncomplete(model.name);
            QString digest;
            try {
                digest = ModelInstaller::sha256OfFile(stagedPath(staging, it.key()));
            } catch (const std::exception&) {
                // An asset that can't be read is reported like one that is missing or altered.
                throw ModelInstallError::bundleIncomplete(model.name);
            }
            if (digest != it.value())
                throw ModelInstallError::bundleIncomplete(model.name);
        }
    }
    // Written last, once the checks have passed. Model::isInstallComplete reads this file back and
    // compares it exactly, so the text is the bare digest without a newline.
    if (model.archiveSHA256)
        writeFileAtomically(stagedPath(staging, QStringLiteral("archive.sha256")), model.archiveSHA256->toUtf8());
}

void installSingleFile(const QString& file, const Model& model, const QString& supportFolder, bool replacingExisting)
{
    // For a relocated model this lookup may itself move an older copy to the destination, which
    // the tests below then find.
    const QString destination = model.localFileURL(supportFolder);
    makeFolder(QFileInfo(destination).absolutePath());
    if (replacingExisting && QFileInfo::exists(destination)) {
        replaceItem(destination, file);
    } else {
        // A plain download never overwrites a file that is already there.
        if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink())
            throw fileWriteError(destination, EEXIST);
        // The rename would silently replace an existing file, so the test above has to come first.
        // It also asks about links, because a link with a missing target does not count as
        // existing.
        moveItem(file, destination);
    }
    logMessage(QStringLiteral("Successfully saved model ") + model.name + QStringLiteral(" to: ") + destination);
}

void installArchive(const QString& file, const Model& model, const QString& installFolder, bool replacingExisting,
                    const ModelInstaller::ExtractionProgress& progress)
{
    makeFolder(QFileInfo(installFolder).absolutePath());
    // All work happens in this folder, so the installed model stays untouched until the new one is
    // unpacked and checked.
    const QString staging = temporarySibling(installFolder, "-update-");
    try {
        makeFolder(staging);
        ArchiveExtractor::extract(file, staging, progress);
        // Reports the end of unpacking, whatever fraction the extractor gave last. The callback
        // may be empty, and calling an empty std::function throws.
        if (progress)
            progress(1.0);
        const bool bundle = model.archiveModelPath.has_value();
        if (bundle)
            prepareBundle(staging, model);
        // A checked bundle replaces the installed one even when replacingExisting is false. Other
        // archives do so only on request and otherwise fail with EEXIST.
        if (QFileInfo::exists(installFolder) && (bundle || replacingExisting))
            replaceItem(installFolder, staging);
        else if (QFileInfo::exists(installFolder))
            throw fileWriteError(installFolder, EEXIST);
        else
            moveItem(staging, installFolder);
    } catch (...) {
        removeQuietly(staging);
        throw;
    }
    // After a successful swap the staging folder has been renamed away, so this normally finds
    // nothing to remove.
    removeQuietly(staging);
    logMessage(QStringLiteral("Successfully extracted model ") + model.name + QStringLiteral(" to: ") + installFolder);
}

} // namespace

QString ModelInstaller::sha256OfFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw fileReadError(path, file.error() == QFile::OpenError && !QFileInfo::exists(path) ? ENOENT : EACCES);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The buffer starts with undefined bytes, so only the first "read" bytes of it may be hashed.
    // A file of 2.5 MiB takes reads of 1, 1 and 0.5 MiB, and then one of 0 that ends the loop.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(buffer.data(), buffer.size());
        if (read < 0)
            throw fileReadError(path, EIO);
        if (read == 0)
            break;
        hash.addData(QByteArrayView(buffer.constData(), read));
    }
    return QString::fromLatin1(hash.result().toHex());
}

void ModelInstaller::install(const QString& downloadedFile, const Model& model, const QString& supportFolder,
                             bool replacingExisting, const ExtractionProgress& extractionProgress)
{
    // Asked before hashing, so a model that can't run here fails without the whole file being
    // read.
    if (auto error = unavailableEngineError(model.engine))
        throw *error;
    verifyArchive(downloadedFile, model);
    if (const auto installFolder = model.installDirectory(supportFolder))
        installArchive(downloadedFile, model, *installFolder, replacingExisting, extractionProgress);
    else
        installSingleFile(downloadedFile, model, supportFolder, replacingExisting);
}

} // namespace velm
