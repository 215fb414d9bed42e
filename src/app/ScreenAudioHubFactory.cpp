/*
 * Wires the platform's PulseAudio classes into the audio code, which gets them through a factory
 * function or as arguments. One function builds the hub that captures system sound, the other
 * cleans up on a pool thread what an earlier run left on the sound server.
 */
#include "app/ScreenAudioHubFactory.h"

#include "audio/OutputMonitorSource.h"
#include "audio/SoundServerMuffleTap.h"
#include "audio/SystemAudioHardware.h"
#include "audio/SystemAudioTapSource.h"
#include "platform/linux/PulseAudioCapture.h"
#include "platform/linux/PulseAudioClients.h"
#include "platform/linux/PulsePacedLoop.h"
#include "platform/linux/PulsePlaybackStreamTap.h"
#include "platform/linux/PulseSoundServerSinks.h"

#include <QCoreApplication>
#include <QFile>
#include <QThreadPool>

namespace velm {

std::unique_ptr<ScreenAudioHub> makeScreenAudioHub()
{
    ScreenAudioHub::Dependencies deps;
    deps.tapSupported = true;
    // The hub calls this with the kind of source it wants; any kind other than tap gets the output
    // monitor.
    deps.makeSource = [](SystemAudioSourceKind kind) -> std::unique_ptr<SystemAudioSource> {
        if (kind == SystemAudioSourceKind::tap) {
            const int64_t ownProcessID = QCoreApplication::applicationPid();
            // The second argument is a test that recognises streams of this very process by its
            // process ID, captured by value so that it stays valid after this function returns.
            return std::make_unique<SystemAudioTapSource>(std::make_unique<PulsePlaybackStreamTap>(kSystemAudioPace),
                                                          [ownProcessID](const AudioClientStream& stream) {
                                                              return SystemAudioHardware::isOwnStream(stream,
                                                                                                      ownProcessID);
                                                          });
        }
        return std::make_unique<OutputMonitorSource>(
            std::make_unique<PulseAudioCapture>(PulseAudioCapture::Role::outputMonitor, kSystemAudioPace));
    };
    return std::make_unique<ScreenAudioHub>(std::move(deps));
}

void recoverLeftoverOutputSinks(const QString& muffleRecordPath)
{
    // The path is captured by value because the caller's string may be gone by the time the pool
    // thread runs.
    QThreadPool::globalInstance()->start([muffleRecordPath] {
        PulseSoundServerSinks sinks;
        // Streams a crashed run left muffled go back to their outputs before its sink is removed.
        if (QFile::exists(muffleRecordPath)) {
            // Connecting the clients is only needed to move streams back, so they are created only
            // when a muffle record exists.
            PulseAudioClients clients;
            SoundServerMuffleTap::recoverAfterCrash(muffleRecordPath, sinks, clients);
        }
        // Runs with or without a record, so sinks that no record mentions are handled as well.
        SystemAudioHardware::recoverLeftoverSinks(sinks);
    });
}

} // namespace velm
