/*
 * Finds which audio routers run and whether they leave this application alone. Running programs
 * come from the process folders under procRoot, matched by name against the application table; a
 * router's consent comes from its settings. The scan ends at the first running router that does
 * not exclude us, and otherwise gathers the audio processes of those that run. Nothing is cached,
 * so a new call looks at the processes and files afresh.
 */
#include "TapMixerDetection.h"

#include "platform/ApplicationIdentity.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QVariantMap>

#include <algorithm>

namespace velm {

ProcRunningPrograms::ProcRunningPrograms(QString procRoot) : m_procRoot(std::move(procRoot)) {}

namespace {

/// The programs /proc shows: process id and command name.
std::vector<std::pair<int32_t, QString>> processes(const QString& procRoot)
{
    std::vector<std::pair<int32_t, QString>> found;
    const QStringList entries = QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        // Entries such as "self" fail the conversion and are skipped; "1234" becomes pid 1234.
        const int pid = entry.toInt(&numeric);
        if (!numeric || pid <= 0)
            continue;
        QFile comm(procRoot + QLatin1Char('/') + entry + QStringLiteral("/comm"));
        // A process may exit between the listing and this open; it is then left out. trimmed()
        // removes the newline that ends the name.
        if (comm.open(QIODevice::ReadOnly))
            found.emplace_back(pid, QString::fromUtf8(comm.read(64)).trimmed());
    }
    return found;
}

bool namesProgram(const ApplicationIdentityEntry& entry, const QString& command)
{
    // Whole names are compared, ignoring case: "finetune" matches "FineTune", "finetune-helper"
    // does not.
    const auto same = [&command](const QString& name) { return name.compare(command, Qt::CaseInsensitive) == 0; };
    return std::any_of(entry.desktopFileIds.begin(), entry.desktopFileIds.end(), same) ||
           std::any_of(entry.windowClasses.begin(), entry.windowClasses.end(), same);
}

} // namespace

bool ProcRunningPrograms::isRunning(const QString& bundleIdentifier)
{
    return !audioProcessIDs(bundleIdentifier).empty();
}

std::vector<int32_t> ProcRunningPrograms::audioProcessIDs(const QString& bundleIdentifier)
{
    const ApplicationIdentityEntry* entry = ApplicationIdentity::entry(bundleIdentifier);
    if (!entry || (entry->desktopFileIds.isEmpty() && entry->windowClasses.isEmpty()))
        return {}; // no Linux twin
    std::vector<int32_t> ids;
    for (const auto& [pid, command] : processes(m_procRoot))
        if (namesProgram(*entry, command))
            ids.push_back(pid);
    return ids;
}

// Keeps a reference to `programs`, which must outlive this object.
TapMixerDetection::TapMixerDetection(RunningPrograms& programs, QString homeFolder, QString ownBundleIdentifier)
    : m_programs(programs), m_home(std::move(homeFolder)), m_ownBundleIdentifier(std::move(ownBundleIdentifier))
{
}

QString TapMixerDetection::settingsPath(TapMixer mixer) const
{
    const QString location = QString::fromLatin1(tapMixerInfo(mixer).settingsLocation);
    if (location.isEmpty())
        return {};
    const QString path = QDir(m_home).filePath(location);
    return mixer == TapMixer::fineTune ? QDir(path).filePath(QStringLiteral("settings.json")) : path;
}

TapMixerStatus TapMixerDetection::detectStatus()
{
    std::vector<int32_t> ids;
    bool scanned = false;
    for (const TapMixerInfo& info : tapMixers()) {
        if (!m_programs.isRunning(QString::fromLatin1(info.bundleIdentifier)))
            continue;
        // Ends the scan at once; process ids gathered from earlier routers are dropped with it.
        if (!excludesThisApp(info.mixer))
            return TapMixerStatus::conflict(info.mixer);
        // The audio process can have another identifier than the application, as SoundSource's
        // has.
        for (int32_t id : m_programs.audioProcessIDs(QString::fromLatin1(info.audioProcessBundleIdentifier)))
            if (id > 0)
                ids.push_back(id);
        // Set even without ids, so a running router whose audio processes are not found gives
        // chained with an empty list, not none.
        scanned = true;
    }
    return scanned ? TapMixerStatus::chained(std::move(ids)) : TapMixerStatus{};
}

std::vector<UnverifiedAudioApp> TapMixerDetection::runningUnverifiedApps()
{
    std::vector<UnverifiedAudioApp> running;
    for (const UnverifiedAudioAppInfo& info : unverifiedAudioApps())
        if (m_programs.isRunning(QString::fromLatin1(info.bundleIdentifier)))
            running.push_back(info.app);
    return running;
}

std::optional<TapMixer> TapMixerDetection::firstRunningMixer()
{
    for (const TapMixerInfo& info : tapMixers())
        if (m_programs.isRunning(QString::fromLatin1(info.bundleIdentifier)))
            return info.mixer;
    return std::nullopt;
}

bool TapMixerDetection::excludesThisApp(TapMixer mixer)
{
    // Without an identifier of our own no list can name us, so any running router counts as a
    // conflict.
    if (m_ownBundleIdentifier.isEmpty())
        return false;
    switch (mixer) {
    case TapMixer::fineTune: {
        const auto settings = fineTuneSettings();
        // Settings that cannot be read count as not excluding us, which makes a running FineTune a
        // conflict.
        if (!settings)
            return false;
        const QJsonValue ignored = settings->value(QStringLiteral("ignoredApps"));
        return ignored.isArray() && ignored.toArray().contains(QJsonValue(m_ownBundleIdentifier));
    }
    // No list is passed, so the answer is false and a running SoundSource is a conflict.
    case TapMixer::soundSource:
        // Its preferences live in a property list only its own platform reads.
        return soundSourceExcludes(m_ownBundleIdentifier, std::nullopt);
    // No settings are read for the other routers, so running is enough to make them a conflict.
    default: return false;
    }
}

std::optional<QJsonObject> TapMixerDetection::fineTuneSettings() const
{
    QFile file(settingsPath(TapMixer::fineTune));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kSettingsReadCap)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

bool TapMixerDetection::soundSourceExcludes(const QString& bundleID, const std::optional<QVariantList>& exclusions)
{
    if (!exclusions)
        return false;
    for (const QVariant& item : *exclusions) {
        const QVariantMap entry = item.toMap();
        const QVariant id = entry.value(QStringLiteral("bundleid"));
        // An item that is not a map converts to an empty one, and an id of another type is refused
        // before the text is compared.
        if (entry.isEmpty() || id.typeId() != QMetaType::QString || id.toString() != bundleID)
            continue;
        // Skips this entry alone: a later one with the same id and no customName still gives true.
        if (entry.contains(QStringLiteral("customName")))
            continue;
        return true;
    }
    return false;
}

} // namespace velm
