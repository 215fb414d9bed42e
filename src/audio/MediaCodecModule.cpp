/*
 * Loads the codec plugin on the first request and hands the same instance to later callers, using
 * one process-wide record guarded by a mutex. A request takes the lock, tries the search paths,
 * gives a fresh instance its host callbacks and only then stores the pointer that others will
 * receive. A failed load stores nothing, so the next request tries again.
 */
#include "audio/MediaCodecModule.h"

#include "audio/WavIO.h"
#include "util/Logger.h"
#include "util/ModuleSearchPaths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPluginLoader>

#include <memory>
#include <mutex>

namespace velm {

namespace {

struct ModuleState {
    std::mutex mutex;
    QStringList searchPaths;
    std::unique_ptr<QPluginLoader> loader;
    MediaCodec* codec = nullptr;
};

ModuleState& state()
{
    // A function-local static is built on first use, once even when threads race for it, and does
    // not depend on the initialisation order of other files.
    static ModuleState moduleState;
    return moduleState;
}

void writeToLogger(bool isError, const QString& line)
{
    if (isError)
        logErrorMessage(line);
    else
        logMessage(line);
}

bool isTruncatedWav(const QString& path)
{
    // The sizes 0 and 0xFFFFFFFF that streaming writers leave mean "unknown".
    const auto header = WavIO::readFormat(path);
    if (!header || header->dataBytes == 0 || header->dataBytes >= 0xFFFFFFF0LL)
        return false;
    // With data at offset 44 and 1000 announced bytes the file must hold 1044: one of 900 bytes is
    // truncated, one of exactly 1044 is not.
    return header->dataOffset + header->dataBytes > QFileInfo(path).size();
}

// The caller must hold the mutex. Locking here would deadlock, because codec() calls this with the
// lock taken and std::mutex is not recursive.
QStringList searchPathsLocked(const ModuleState& module)
{
    if (!module.searchPaths.isEmpty())
        return module.searchPaths;
    const QString programFolder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    return moduleSearchPaths(programFolder, MediaCodecModule::fileName(), QStringLiteral(VELM_MEDIA_CODEC_BUILD_PATH),
                             QStringLiteral(VELM_BUILD_ROOT));
}

} // namespace

QString MediaCodecModule::fileName()
{
    return QStringLiteral(VELM_MEDIA_CODEC_FILE_NAME);
}

QStringList MediaCodecModule::searchPaths()
{
    ModuleState& module = state();
    const std::lock_guard lock(module.mutex);
    return searchPathsLocked(module);
}

void MediaCodecModule::setSearchPaths(const QStringList& paths)
{
    // Looked for again at the next use; a loaded module stays loaded (its
    // readers may still be in use).
    ModuleState& module = state();
    const std::lock_guard lock(module.mutex);
    module.searchPaths = paths;
    // Clearing the pointer is what makes codec() search again; the loader is left alone.
    module.codec = nullptr;
}

MediaCodec* MediaCodecModule::codec(MediaCodecError& error)
{
    ModuleState& module = state();
    // Held during the whole load, so threads that ask at the same time wait for one load instead
    // of starting their own.
    const std::lock_guard lock(module.mutex);
    if (module.codec)
        return module.codec;
    LoadedModule<MediaCodec> loaded = loadModule<MediaCodec>(searchPathsLocked(module));
    if (loaded.instance) {
        // The callbacks go in before the pointer is stored, so no other caller can get an instance
        // without its host.
        loaded.instance->setHost(MediaCodec::Host{&writeToLogger, &isTruncatedWav});
        // Replacing an earlier loader does not unload its library: QPluginLoader does that only on
        // an explicit unload().
        module.loader = std::move(loaded.loader);
        module.codec = loaded.instance;
        logMessage("Media codec module loaded from", loaded.path);
        return loaded.instance;
    }
    logErrorMessage(
        QStringLiteral("The media codec module could not be loaded (%1)").arg(loaded.tried.join(QStringLiteral("; "))));
    error =
        MediaCodecError{QStringLiteral("Velmorandine cannot read or write audio files because one of its parts (%1) "
                                       "is missing or damaged. Reinstall Velmorandine to restore it.")
                            .arg(fileName()),
                        kMediaCodecMissingCode};
    return nullptr;
}

} // namespace velm
