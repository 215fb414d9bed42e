#pragma once

#include "audio/TapMixer.h"

#include <QJsonObject>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <optional>
#include <vector>

namespace velm {

/// Which programs run, as the router detection asks it.
class RunningPrograms {
public:
    virtual ~RunningPrograms() = default;
    /// A program with that bundle identifier runs.
    virtual bool isRunning(const QString& bundleIdentifier) = 0;
    /// Process ids of the running audio processes with that bundle identifier, in any order.
    virtual std::vector<int32_t> audioProcessIDs(const QString& bundleIdentifier) = 0;
};

/// The running programs through the application table and /proc: a program
/// the table gives no Linux twin is never running.
class ProcRunningPrograms final : public RunningPrograms {
public:
    explicit ProcRunningPrograms(QString procRoot = QStringLiteral("/proc"));
    bool isRunning(const QString& bundleIdentifier) override;
    std::vector<int32_t> audioProcessIDs(const QString& bundleIdentifier) override;

private:
    QString m_procRoot;
};

/// Whether known audio routers run and leave this application alone. Reads
/// the routers' own settings in the user's home folder; keeps nothing.
class TapMixerDetection {
public:
    static constexpr auto kOwnBundleIdentifier = "com.brasquelin.velmorandine";
    static constexpr qint64 kSettingsReadCap = 4 << 20;

    TapMixerDetection(RunningPrograms& programs, QString homeFolder,
                      QString ownBundleIdentifier = QString::fromLatin1(kOwnBundleIdentifier));

    TapMixerStatus detectStatus();
    std::vector<UnverifiedAudioApp> runningUnverifiedApps();
    /// The first router, in catalogue order, that runs.
    std::optional<TapMixer> firstRunningMixer();
    /// The router's settings name this application as one to leave alone.
    bool excludesThisApp(TapMixer mixer);
    /// FineTune's settings file as an object; none when missing, unreadable,
    /// too large, not JSON or an array.
    std::optional<QJsonObject> fineTuneSettings() const;
    /// SoundSource's exclusion list names `bundleID` without a custom name.
    static bool soundSourceExcludes(const QString& bundleID, const std::optional<QVariantList>& exclusions);

    QString settingsPath(TapMixer mixer) const;

private:
    RunningPrograms& m_programs;
    QString m_home;
    QString m_ownBundleIdentifier;
};

} // namespace velm
