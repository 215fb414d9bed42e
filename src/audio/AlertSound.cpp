/*
 * Starts loading one sound file into the shared engine when the object is made, and lets play()
 * through once a flag shared with the loading coroutine is set.
 */
#include "audio/AlertSound.h"

#include "audio/AudioPlayerEngine.h"
#include "util/Logger.h"

#include <QDir>
#include <QFileInfo>

#include <qcoro/qcorotask.h>

namespace velm {

namespace {

// Takes the path and the factory by value, because the coroutine can still be running after the
// constructor has returned; the weak pointer lets it finish without touching a flag whose owner is
// gone.
QCoro::Task<void> preloadAlert(AudioPlayerEngine& engine, QString path, AudioPlayerEngine::PlayerFactory makePlayer,
                               std::weak_ptr<bool> loaded)
{
    std::vector<AudioPlayerEngine::SoundFile> files{{QString::fromLatin1(SoundEffectAlertSound::kIdentifier), path}};
    auto loading = engine.preload(std::move(files), std::move(makePlayer));
    co_await std::move(loading);
    if (const std::shared_ptr<bool> flag = loaded.lock())
        *flag = true;
}

} // namespace

SoundEffectAlertSound::SoundEffectAlertSound(AudioPlayerEngine& engine, const QString& soundsFolder,
                                             std::function<std::unique_ptr<AudioPlayback>()> makePlayer)
    : m_engine(engine), m_loaded(std::make_shared<bool>(false))
{
    const QString path = QDir(soundsFolder).filePath(QString::fromLatin1(kIdentifier) + QStringLiteral(".wav"));
    if (!QFileInfo(path).isFile()) {
        logErrorMessage(QStringLiteral("Failed to find sound file: ") + QFileInfo(path).fileName());
        return;
    }
    preloadAlert(m_engine, path, std::move(makePlayer), m_loaded);
}

void SoundEffectAlertSound::play()
{
    // A call before loading ends is dropped, not queued.
    if (*m_loaded)
        m_engine.play(QString::fromLatin1(kIdentifier));
}

} // namespace velm
