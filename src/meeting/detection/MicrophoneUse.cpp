#include "meeting/detection/MicrophoneUse.h"

#include "meeting/detection/MeetingApp.h"
#include "meeting/detection/ProcessAttribution.h"
#include "platform/ApplicationIdentity.h"
#include "platform/AudioClients.h"

#include <QElapsedTimer>

#include <memory>

namespace velm {

MicrophoneUseReader::MicrophoneUseReader(AudioClients& clients, const ProcessAttribution& attribution,
                                         int64_t ownProcessID, QString ownBundleIdentifier)
    : m_clients(clients), m_attributor(attribution), m_ownProcessID(ownProcessID),
      m_ownBundleIdentifier(std::move(ownBundleIdentifier))
{
}

std::optional<std::vector<MicrophoneUser>>
MicrophoneUseReader::read(const std::function<bool(const QString&)>& isRecognised)
{
    const auto streams = m_clients.streams();
    if (!streams)
        return std::nullopt;
    QSet<uint32_t> present;
    std::vector<MicrophoneUser> users;
    // Streams of one application often share ancestors: read each once per poll.
    std::optional<ProcessAttribution::Scan> scan;
    for (const AudioClientStream& stream : *streams) {
        if (stream.direction != AudioClientStream::Direction::recording)
            continue;
        present.insert(stream.index);
        auto cached = m_attribution.find(stream.index);
        if (cached == m_attribution.end()) {
            std::optional<QString> identifier;
            if (stream.processID && *stream.processID == m_ownProcessID)
                identifier = m_ownBundleIdentifier;
            else if (stream.processID) {
                if (!scan)
                    scan.emplace(m_attributor, isRecognised);
                identifier =
                    scan->attributedBundleIdentifier(*stream.processID, stream.processBinary, stream.applicationName);
            }
            cached = m_attribution.insert(stream.index, identifier);
        }
        if (!stream.corked)
            users.push_back({stream.index, *cached});
    }
    for (auto it = m_attribution.begin(); it != m_attribution.end();)
        it = present.contains(it.key()) ? std::next(it) : m_attribution.erase(it);
    return users;
}

QSet<QString> browserBundleIdentifiers(const QStringList& httpsHandlerDesktopIds, const QString& ownBundleIdentifier)
{
    QSet<QString> browsers;
    for (const QString& desktopId : httpsHandlerDesktopIds) {
        const std::optional<QString> identifier = ApplicationIdentity::bundleIdentifier(desktopId, QString());
        if (identifier && *identifier != ownBundleIdentifier && !callAppDisplayName(*identifier))
            browsers.insert(*identifier);
    }
    return browsers;
}

bool isRecognisedMicrophoneHost(const QString& identifier, const QSet<QString>& browsers)
{
    return matchingCallApp(identifier) || matchingBrowser(identifier, browsers);
}

MicrophoneHostScan scanMicrophoneHosts(const std::vector<MicrophoneUser>& users, const QSet<QString>& browsers,
                                       const QString& ownBundleIdentifier,
                                       const std::function<QStringList()>& runningBundleIDs,
                                       const std::optional<MicrophoneScanCandidate>& confirmedCandidate,
                                       const QSet<QString>& releasedHostsDuringRecording)
{
    MicrophoneHostScan scan;
    for (const MicrophoneUser& user : users) {
        if (!user.bundleIdentifier)
            continue;
        if (const auto callApp = matchingCallApp(*user.bundleIdentifier))
            scan.hosts.insert(canonicalHostBundleID(*callApp), false);
        else if (const auto browser = matchingBrowser(*user.bundleIdentifier, browsers))
            scan.hosts.insert(*browser, true);
    }
    for (auto it = scan.hosts.cbegin(); it != scan.hosts.cend(); ++it)
        scan.microphoneHosts.insert(it.key());
    scan.confirmedCandidateHeldMic = confirmedCandidate && scan.microphoneHosts.contains(confirmedCandidate->bundleID);

    for (const MicrophoneUser& user : users) {
        if (!user.bundleIdentifier) {
            scan.unattributedUsers.insert(QStringLiteral("process %1").arg(user.stream));
            continue;
        }
        const QString& identifier = *user.bundleIdentifier;
        const bool own =
            identifier == ownBundleIdentifier || identifier.startsWith(ownBundleIdentifier + QLatin1Char('.'));
        if (!own && !isRecognisedMicrophoneHost(identifier, browsers))
            scan.unattributedUsers.insert(identifier);
    }
    // An unexplained microphone user may be a browser tab: probe every open browser.
    if (!scan.unattributedUsers.isEmpty() && runningBundleIDs)
        for (const QString& running : runningBundleIDs())
            if (const auto browser = matchingBrowser(running, browsers))
                scan.hosts.insert(*browser, true);
    if (confirmedCandidate)
        scan.hosts.insert(confirmedCandidate->bundleID, confirmedCandidate->isBrowser);
    for (const QString& host : releasedHostsDuringRecording)
        scan.hosts.insert(host, browsers.contains(host));
    return scan;
}

std::function<QStringList()> throttledRunningBundleIdentifiers(const ProcessAttribution& attribution, double seconds)
{
    struct Reading {
        QElapsedTimer age;
        QStringList identifiers;
    };
    auto last = std::make_shared<Reading>();
    return [&attribution, seconds, last] {
        if (!last->age.isValid() || last->age.elapsed() >= qint64(seconds * 1000)) {
            last->identifiers = attribution.runningBundleIdentifiers();
            last->age.start();
        }
        return last->identifiers;
    };
}

} // namespace velm
