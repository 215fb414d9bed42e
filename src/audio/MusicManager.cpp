/*
 * Loads one music file into an engine of its own and fades it out on a timer. The constructor
 * starts a coroutine that awaits the engine's preload and only then sets the playing volume and
 * the loaded flag; a fade steps that same volume down and restores it.
 */
#include "audio/MusicManager.h"

#include "audio/SoundEffectManager.h"
#include "util/Logger.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace velm {

MusicManager::MusicManager(QString soundsFolder, AudioPlayerEngine::PlayerFactory makePlayer, QObject* parent)
    : QObject(parent)
{
    preload(std::move(soundsFolder), std::move(makePlayer));
}

MusicManager::~MusicManager() = default;

QCoro::Task<void> MusicManager::preload(QString soundsFolder, AudioPlayerEngine::PlayerFactory makePlayer)
{
    const QString name = QString::fromLatin1(kLoopIdentifier);
    const QString path =
        QDir(soundsFolder).filePath(name + u'.' + QLatin1String(SoundEffectManager::kSoundFileExtension));
    std::vector<AudioPlayerEngine::SoundFile> files;
    if (QFileInfo(path).isFile())
        files.push_back({name, path});
    else
        logErrorMessage("Failed to find music file: " + name);
    // The manager may be destroyed while the load is suspended, so after the await no member may
    // be touched until this pointer is checked.
    QPointer<MusicManager> self(this);
    auto loading = m_audioEngine.preload(std::move(files), std::move(makePlayer));
    co_await std::move(loading);
    if (!self)
        co_return;
    m_isPreloaded = true;
    m_audioEngine.setVolume(kVolume);
}

void MusicManager::fadeOut(double seconds)
{
    // The timer is the manager's child: it goes when the manager goes.
    auto* timer = new QTimer(this);
    // Two seconds give 2 / 20 * 1000 = 100 ms a step; a negative length is clamped to 0.
    timer->setInterval(std::max(0, int(std::lround(seconds / kFadeSteps * 1000.0))));
    auto ticks = std::make_shared<int>(0);
    connect(timer, &QTimer::timeout, this, [this, timer, ticks] {
        const int step = ++*ticks;
        m_audioEngine.setVolume(std::max(0.0f, kVolume * (1.0f - float(step) / kFadeSteps)));
        if (step >= kFadeSteps) {
            timer->stop();
            timer->deleteLater();
            // Stopping comes before the volume reset, or the music would jump back to 0.5 while
            // still playing.
            m_audioEngine.stopAll();
            m_audioEngine.setVolume(kVolume);
        }
    });
    timer->start();
}

} // namespace velm
