/*
 * Quits a router, adds this application to its ignore list and starts it again. The edit waits
 * until the router is no longer seen running, and the launch follows whether or not the edit
 * succeeded. Only FineTune's JSON settings are written; SoundSource goes through the same quit and
 * launch but ends in couldNotWrite.
 */
#include "TapMixerAutoSetup.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace velm {

namespace {

// 50 rounds of 100 ms give the router about 5 seconds to quit.
constexpr int kQuitRounds = 50;
constexpr int kQuitRoundMilliseconds = 100;
// 4 << 20 is 4194304 bytes; a larger settings file is refused, not read.
constexpr qint64 kSettingsReadCap = 4 << 20;

} // namespace

TapMixerAutoSetup::TapMixerAutoSetup(QString homeFolder, QString ownBundleIdentifier, Ports ports)
    : m_home(std::move(homeFolder)), m_ownBundleIdentifier(std::move(ownBundleIdentifier)), m_ports(std::move(ports))
{
}

std::optional<TapMixerAutoSetup::Error> TapMixerAutoSetup::run(TapMixer mixer)
{
    if (!tapMixerSupportsAutoSetup(mixer) || m_ownBundleIdentifier.isEmpty())
        return Error::unsupported;
    const QString router = QString::fromLatin1(tapMixerInfo(mixer).bundleIdentifier);
    if (m_ports.isRunning && m_ports.isRunning(router)) {
        if (m_ports.askToQuit)
            m_ports.askToQuit(router);
        for (int round = 0; round < kQuitRounds && m_ports.isRunning(router); ++round)
            m_ports.sleep(kQuitRoundMilliseconds);
        // Returns before any write, so the file is not edited while the router is still seen
        // running.
        if (m_ports.isRunning(router))
            return Error::didNotQuit;
    }
    // SoundSource keeps its preferences in a property list only its own platform writes.
    const std::optional<Error> written =
        mixer == TapMixer::fineTune ? writeFineTuneSettings() : std::optional(Error::couldNotWrite);
    // Runs after a failed write too, so a router that was asked to quit comes back.
    if (m_ports.launchInBackground)
        m_ports.launchInBackground(router);
    return written;
}

std::optional<TapMixerAutoSetup::Error> TapMixerAutoSetup::writeFineTuneSettings()
{
    const QString path =
        QDir(QDir(m_home).filePath(QString::fromLatin1(tapMixerInfo(TapMixer::fineTune).settingsLocation)))
            .filePath(QStringLiteral("settings.json"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kSettingsReadCap)
        return Error::couldNotWrite;
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    file.close();
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return Error::couldNotWrite;
    QJsonObject settings = document.object();
    // A missing or wrongly typed value becomes an empty array, and the check below keeps repeated
    // runs from adding a second entry.
    QJsonArray ignored = settings.value(QStringLiteral("ignoredApps")).toArray();
    if (!ignored.contains(QJsonValue(m_ownBundleIdentifier)))
        ignored.append(m_ownBundleIdentifier);
    settings.insert(QStringLiteral("ignoredApps"), ignored);
    QJsonObject info = settings.value(QStringLiteral("ignoredAppInfo")).toObject();
    info.insert(m_ownBundleIdentifier, QJsonObject{{"persistenceIdentifier", m_ownBundleIdentifier},
                                                   {"displayName", QStringLiteral("Velmorandine")},
                                                   {"bundleID", m_ownBundleIdentifier}});
    settings.insert(QStringLiteral("ignoredAppInfo"), info);
    // QSaveFile writes to a temporary file and swaps it in at commit, so a failure leaves the old
    // settings whole.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(settings).toJson(QJsonDocument::Compact)) < 0 ||
        !out.commit())
        return Error::couldNotWrite;
    return std::nullopt;
}

} // namespace velm
