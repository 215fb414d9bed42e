/*
 * Turns each cue into a call on the audio engine, reading the preferences anew every time so that
 * a changed setting counts from the next cue. The constructor starts preload(), which gathers the
 * sound files that exist, waits for the engine and only then sets the flag that mayPlay() checks.
 * A cue requested before that is dropped, not queued. Start and stop choose between two sounds by
 * theme; the other cues have one sound each.
 */
#include "audio/SoundEffectManager.h"

#include "util/Logger.h"
#include "util/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <qcoro/qcorotask.h>

namespace velm {

// The names passed to playSound() must appear here, since only listed files are loaded.
const std::array<const char*, 7> SoundEffectManager::kSoundIdentifiers{
    "Start", "Stop", "Notification", "NotificationError", "noResult1", "StartClassic", "StopClassic"};

// These strings are what the preferences store, so they must match the ones
// parseSoundEffectTheme() accepts. The translated display name is unfit for storing.
QString soundEffectThemeRaw(SoundEffectTheme theme)
{
    return theme == SoundEffectTheme::classic ? QStringLiteral("classic") : QStringLiteral("simple");
}

std::optional<SoundEffectTheme> parseSoundEffectTheme(const QString& raw)
{
    if (raw == QLatin1String("simple"))
        return SoundEffectTheme::simple;
    if (raw == QLatin1String("classic"))
        return SoundEffectTheme::classic;
    return std::nullopt;
}

QString soundEffectThemeDisplayName(SoundEffectTheme theme)
{
    return theme == SoundEffectTheme::classic ? QCoreApplication::translate("SoundEffectTheme", "Classic")
                                              : QCoreApplication::translate("SoundEffectTheme", "Simple");
}

SoundEffectManager::SoundEffectManager(UserDefaults& defaults, QString soundsFolder,
                                       AudioPlayerEngine::PlayerFactory makePlayer, QObject* parent)
    : QObject(parent), m_defaults(defaults)
{
    // Registered before preload() starts, because that reads the volume when loading ends.
    m_defaults.registerDefaults({{kEnableSoundEffects, true},
                                 {kSoundEffectVolume, 1.0},
                                 {kSoundEffectTheme, soundEffectThemeRaw(SoundEffectTheme::simple)}});
    // The task is not awaited: a QCoro coroutine starts at the call and goes on by itself, so the
    // constructor may return before the sounds are loaded.
    preload(std::move(soundsFolder), std::move(makePlayer));
}

SoundEffectManager::~SoundEffectManager() = default;

QString SoundEffectManager::defaultSoundsFolder()
{
    const QDir applicationFolder(QCoreApplication::applicationDirPath());
    const QString besideBinary = applicationFolder.filePath(QStringLiteral("sounds"));
    // Without a folder beside the binary, an application in /usr/bin gets
    // /usr/share/velmorandine/sounds. That path is not checked here; preload() logs each file it
    // misses.
    if (QFileInfo(besideBinary).isDir())
        return besideBinary;
    return QDir::cleanPath(applicationFolder.filePath(QStringLiteral("../share/velmorandine/sounds")));
}

QCoro::Task<void> SoundEffectManager::preload(QString soundsFolder, AudioPlayerEngine::PlayerFactory makePlayer)
{
    std::vector<AudioPlayerEngine::SoundFile> files;
    const QDir folder(soundsFolder);
    for (const char* identifier : kSoundIdentifiers) {
        const QString name = QString::fromLatin1(identifier);
        const QString path = folder.filePath(name + u'.' + QLatin1String(kSoundFileExtension));
        if (!QFileInfo(path).isFile()) {
            logErrorMessage("Failed to find sound file: " + name + u'.' + QLatin1String(kSoundFileExtension));
            // A missing file costs only its own cue; the others still load and the manager still
            // counts as preloaded.
            continue;
        }
        files.push_back({name, path});
    }
    // The manager may be destroyed while the engine loads. The guard lives in the coroutine, so it
    // can be tested after the wait before any member is touched.
    QPointer<SoundEffectManager> self(this);
    auto loading = m_audioEngine.preload(std::move(files), std::move(makePlayer));
    co_await std::move(loading);
    if (!self)
        co_return;
    m_isPreloaded = true;
    // Read after the wait, so a volume set during loading is the one applied.
    m_audioEngine.setVolume(float(soundEffectVolume()));
}

bool SoundEffectManager::enableSoundEffects() const
{
    return m_defaults.boolValue(kEnableSoundEffects);
}

double SoundEffectManager::soundEffectVolume() const
{
    return m_defaults.doubleValue(kSoundEffectVolume);
}

QString SoundEffectManager::soundEffectThemeRawValue() const
{
    return m_defaults.stringValue(kSoundEffectTheme);
}

bool SoundEffectManager::mayPlay() const
{
    return enableSoundEffects() && m_isPreloaded;
}

void SoundEffectManager::playSound(const char* identifier)
{
    if (mayPlay())
        m_audioEngine.play(QString::fromLatin1(identifier), float(soundEffectVolume()));
}

void SoundEffectManager::playThemed(const char* simple, const char* classic)
{
    // Any stored value other than "classic" plays the simple sounds.
    const bool isClassic = parseSoundEffectTheme(soundEffectThemeRawValue()) == SoundEffectTheme::classic;
    playSound(isClassic ? classic : simple);
}

void SoundEffectManager::playStart()
{
    playThemed("Start", "StartClassic");
}

void SoundEffectManager::playStop()
{
    playThemed("Stop", "StopClassic");
}

void SoundEffectManager::playNoResult()
{
    playSound("noResult1");
}

void SoundEffectManager::playNotification()
{
    playSound("Notification");
}

void SoundEffectManager::playErrorNotification()
{
    playSound("NotificationError");
}

void SoundEffectManager::setSoundEffectVolume(double volume)
{
    // Stored as well as applied, because playSound() takes the volume of each later cue from the
    // preferences.
    m_defaults.setValue(kSoundEffectVolume, volume);
    m_audioEngine.setVolume(float(volume));
}

} // namespace velm
