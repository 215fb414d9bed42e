#pragma once

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace velm {

class AudioClients;
class ProcessAttribution;

/// One program recording from the microphone right now: a recording stream of
/// the sound server that is not paused, with the application it belongs to.
struct MicrophoneUser {
    uint32_t stream = 0;
    std::optional<QString> bundleIdentifier; ///< None when nothing attributes it.
    bool operator==(const MicrophoneUser&) const = default;
};

/// The microphone users through the sound server's recording streams. Each
/// stream is attributed once (through /proc) and keeps its attribution until
/// it goes; this application's own streams carry its own identifier. Blocks
/// on the sound server: run it on the detection thread, never the main one.
class MicrophoneUseReader {
public:
    MicrophoneUseReader(AudioClients& clients, const ProcessAttribution& attribution, int64_t ownProcessID,
                        QString ownBundleIdentifier);

    /// The users in the server's order; none when the server cannot be asked.
    std::optional<std::vector<MicrophoneUser>> read(const std::function<bool(const QString&)>& isRecognised);
    int cachedStreamCount() const { return int(m_attribution.size()); }

private:
    AudioClients& m_clients;
    const ProcessAttribution& m_attributor;
    int64_t m_ownProcessID;
    QString m_ownBundleIdentifier;
    QHash<uint32_t, std::optional<QString>> m_attribution;
};

/// What one scan of the microphone users gives the call presence read.
struct MicrophoneHostScan {
    QMap<QString, bool> hosts; ///< Host identifier → whether it is a browser.
    QSet<QString> microphoneHosts;
    QSet<QString> unattributedUsers; ///< Identifiers, or "process <stream>".
    bool confirmedCandidateHeldMic = false;
};

struct MicrophoneScanCandidate {
    QString bundleID;
    bool isBrowser = false;
};

/// The host table from the microphone users: call applications in canonical
/// form, browsers by their entry; an unexplained user makes every running
/// browser a host; the confirmed call and hosts that let the microphone go
/// during the recording stay under watch.
/// `runningBundleIDs` is asked only when some user is unexplained.
MicrophoneHostScan scanMicrophoneHosts(const std::vector<MicrophoneUser>& users, const QSet<QString>& browsers,
                                       const QString& ownBundleIdentifier,
                                       const std::function<QStringList()>& runningBundleIDs,
                                       const std::optional<MicrophoneScanCandidate>& confirmedCandidate,
                                       const QSet<QString>& releasedHostsDuringRecording);

/// The applications that open https addresses, by bundle identifier: the
/// desktop entries handling x-scheme-handler/https that the application table
/// knows, less this application and the native call applications.
QSet<QString> browserBundleIdentifiers(const QStringList& httpsHandlerDesktopIds, const QString& ownBundleIdentifier);

/// The running applications' identifiers, read from /proc at most once per
/// `seconds`: while an unexplained program records, every one-second scan
/// asks for them, and one read walks all of /proc. Detection thread only.
std::function<QStringList()> throttledRunningBundleIdentifiers(const ProcessAttribution& attribution, double seconds);

/// Whether an identifier names a call application or a browser.
bool isRecognisedMicrophoneHost(const QString& identifier, const QSet<QString>& browsers);

} // namespace velm
