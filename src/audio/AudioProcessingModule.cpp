/*
 * Keeps one process-wide record of the plugin: where to look, what was loaded and whether loading
 * failed. Both factory methods go through processing(), which loads on first use and afterwards
 * answers from that record under its mutex. Changing the search paths clears the outcome, so the
 * next use tries again.
 */
#include "audio/AudioProcessingModule.h"

#include "audio/AudioProcessingInterface.h"
#include "util/Logger.h"
#include "util/ModuleSearchPaths.h"

#include <QCoreApplication>
#include <QPluginLoader>

#include <velmoecho/EchoCanceller.h>

#include <mutex>

namespace velm {

namespace {

struct ModuleState {
    std::mutex mutex;
    QStringList searchPaths;
    std::unique_ptr<QPluginLoader> loader;
    AudioProcessing* processing = nullptr;
    // Tried and failed: logged once, not looked for again until the paths change.
    bool failed = false;
};

ModuleState& state()
{
    static ModuleState moduleState;
    return moduleState;
}

// The caller must hold module.mutex. The mutex is not recursive, so code that already holds it has
// to use this and not searchPaths(), which locks.
QStringList searchPathsLocked(const ModuleState& module)
{
    if (!module.searchPaths.isEmpty())
        return module.searchPaths;
    // Without an application object there is no executable folder to ask for, so an empty one is
    // passed on.
    const QString programFolder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    return moduleSearchPaths(programFolder, AudioProcessingModule::fileName(),
                             QStringLiteral(VELM_AUDIO_PROCESSING_BUILD_PATH), QStringLiteral(VELM_BUILD_ROOT));
}

} // namespace

QString AudioProcessingModule::fileName()
{
    return QStringLiteral(VELM_AUDIO_PROCESSING_FILE_NAME);
}

QStringList AudioProcessingModule::searchPaths()
{
    ModuleState& module = state();
    const std::lock_guard lock(module.mutex);
    return searchPathsLocked(module);
}

void AudioProcessingModule::setSearchPaths(const QStringList& paths)
{
    ModuleState& module = state();
    const std::lock_guard lock(module.mutex);
    // The loader is left alone here; only the remembered result is cleared.
    module.searchPaths = paths;
    module.processing = nullptr;
    module.failed = false;
}

AudioProcessing* AudioProcessingModule::processing()
{
    ModuleState& module = state();
    const std::lock_guard lock(module.mutex);
    // After a failure the pointer is null, so this one return serves both outcomes.
    if (module.processing || module.failed)
        return module.processing;
    // Runs with the mutex held, so threads that arrive together wait for a single load and share
    // its result.
    LoadedModule<AudioProcessing> loaded = loadModule<AudioProcessing>(searchPathsLocked(module));
    if (loaded.instance) {
        // A module loaded before the paths changed stays loaded: what it
        // made may still be in use.
        module.loader = std::move(loaded.loader);
        module.processing = loaded.instance;
        logMessage("Audio processing module loaded from", loaded.path);
        return loaded.instance;
    }
    module.failed = true;
    logErrorMessage(QStringLiteral("The audio processing module could not be loaded (%1); voice detection and echo "
                                   "removal are off")
                        .arg(loaded.tried.join(QStringLiteral("; "))));
    return nullptr;
}

std::unique_ptr<VoiceFrameDetector> AudioProcessingModule::createVoiceFrameDetector(int sampleRate)
{
    // The lock is already released when processing() returns, so creating a detector does not
    // block other callers.
    AudioProcessing* module = processing();
    return module ? module->createVoiceFrameDetector(sampleRate) : nullptr;
}

std::unique_ptr<velmoecho::EchoCanceller> AudioProcessingModule::createEchoCanceller(int32_t sampleRate,
                                                                                     int32_t delayMs)
{
    AudioProcessing* module = processing();
    return module ? velmoecho::EchoCanceller::create(module->echoCanceller(), sampleRate, delayMs) : nullptr;
}

} // namespace velm
