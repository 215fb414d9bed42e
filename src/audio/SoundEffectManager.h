#pragma once

#include "audio/AudioPlayerEngine.h"

#include <QObject>
#include <QString>

#include <array>
#include <optional>

namespace velm {

class UserDefaults;

/// The look of the start and stop cues. Stored by its raw value.
enum class SoundEffectTheme { simple, classic };

QString soundEffectThemeRaw(SoundEffectTheme theme);
/// Exactly "simple" or "classic"; anything else gives none.
std::optional<SoundEffectTheme> parseSoundEffectTheme(const QString& raw);
/// "Simple", "Classic", translated.
QString soundEffectThemeDisplayName(SoundEffectTheme theme);
inline constexpr std::array<SoundEffectTheme, 2> kSoundEffectThemes{SoundEffectTheme::simple,
                                                                    SoundEffectTheme::classic};

/// The short audible cues: dictation start and stop, no result, and the
/// coding-agent notifications. Decides from the user's preferences whether
/// and which sound plays; its own engine plays them. Main thread only.
class SoundEffectManager : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kEnableSoundEffects = "enableSoundEffects";
    static constexpr const char* kSoundEffectVolume = "soundEffectVolume";
    static constexpr const char* kSoundEffectTheme = "soundEffectTheme";
    static constexpr const char* kSoundFileExtension = "wav";
    /// Every sound, in the order they are loaded.
    static const std::array<const char*, 7> kSoundIdentifiers;

    /// Registers the preferences' defaults and starts loading the sounds from
    /// `soundsFolder` (one "<identifier>.wav" each) into players made by
    /// `makePlayer`; nothing plays until that is done.
    SoundEffectManager(UserDefaults& defaults, QString soundsFolder, AudioPlayerEngine::PlayerFactory makePlayer,
                       QObject* parent = nullptr);
    ~SoundEffectManager() override;

    /// The folder next to the application that holds its sounds.
    static QString defaultSoundsFolder();

    bool isPreloaded() const { return m_isPreloaded; }
    bool enableSoundEffects() const;
    double soundEffectVolume() const;
    QString soundEffectThemeRawValue() const;
    AudioPlayerEngine& audioEngine() { return m_audioEngine; }

    void playStart();
    void playStop();
    void playNoResult();
    void playNotification();
    void playErrorNotification();

    /// The sound page's volume slider: stores the volume and applies it to the
    /// sounds playing now.
    void setSoundEffectVolume(double volume);

private:
    QCoro::Task<void> preload(QString soundsFolder, AudioPlayerEngine::PlayerFactory makePlayer);
    bool mayPlay() const;
    void playThemed(const char* simple, const char* classic);
    void playSound(const char* identifier);

    UserDefaults& m_defaults;
    AudioPlayerEngine m_audioEngine;
    bool m_isPreloaded = false;
};

} // namespace velm
