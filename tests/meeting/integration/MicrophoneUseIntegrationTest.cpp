// Microphone users through a PulseAudio daemon of the test's own: recorders
// dressed as call applications and browsers, one of them the child of a
// "browser" process, are attributed to the applications they stand for.
#include "audio/PrivatePulseDaemon.h"
#include "meeting/detection/MeetingApp.h"
#include "meeting/detection/MicrophoneUse.h"
#include "meeting/detection/ProcessAttribution.h"
#include "platform/linux/PulseAudioClients.h"
#include "support/EventLoop.h"
#include "support/SkipOrFail.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>

namespace velm::test {
namespace {

// Ties a recording process to a scope: it starts with the object and is killed with it, so a
// failed assertion that leaves the test early leaves no recorder behind.
class Recorder {
public:
    Recorder(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
    {
        m_process.setProcessEnvironment(environment);
        // Recorded samples go to standard output when no file is named; discarding them keeps them
        // from piling up in this process.
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(program, arguments);
        // Returns once the program runs. Its stream reaches the sound server some time later,
        // which is why the test polls for it.
        m_process.waitForStarted(5000);
    }
    ~Recorder()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    void stop()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }

private:
    QProcess m_process;
};

TEST(MicrophoneUseIntegration, AttributesRecordersToTheirApplications)
{
    if (!PrivatePulseDaemon::toolsInstalled({"pulseaudio", "pactl", "pacat"}))
        SKIP_OR_FAIL_UNDER_CI("pulseaudio, pactl or pacat is not installed");
    PrivatePulseDaemon daemon({"module-null-sink sink_name=speakers"});
    if (!daemon.isReady())
        SKIP_OR_FAIL_UNDER_CI("pulseaudio did not come up: " << daemon.output());

    // pacat under other names: /proc shows the copy's name as the program.
    const QString pacat = QStandardPaths::findExecutable(QStringLiteral("pacat"));
    const QString zoom = daemon.filePath(QStringLiteral("zoom"));
    const QString chromium = daemon.filePath(QStringLiteral("chromium"));
    ASSERT_TRUE(QFile::copy(pacat, zoom));
    // This copy of the shell is the parent that bears the browser's name, while its child is plain
    // pacat. The command it gets ends in "; true" so that the shell still has work after pacat and
    // forks it, instead of replacing itself with it and losing the parent.
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sh"), chromium));
    // The null sink's monitor stands in for a microphone, so no sound hardware is needed. No
    // argument holds a space, so the list can also be joined into the shell's command line.
    const QStringList record{QStringLiteral("--record"), QStringLiteral("-d"), QStringLiteral("speakers.monitor")};
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment slackEnvironment = environment;
    // libpulse adds these properties to the client's own. The program on disk is still pacat, so
    // the name slack comes from the claim alone.
    slackEnvironment.insert(QStringLiteral("PULSE_PROP"), QStringLiteral("application.process.binary=slack"));

    // Held by pointer so that this one recorder can be ended in the middle of the test while the
    // others go on.
    auto zoomRecorder = std::make_unique<Recorder>(zoom, record, environment);
    // The shell forks pacat as its child, as a browser's audio helper would.
    Recorder browserChild(chromium,
                          {QStringLiteral("-c"), QStringLiteral("%1 %2 >/dev/null; true").arg(pacat, record.join(' '))},
                          environment);
    Recorder slackClaim(pacat, record, slackEnvironment);
    // Neither its name nor its properties point to an application, so it has to end up among the
    // unattributed users.
    Recorder unknown(pacat, record, environment);

    PulseAudioClients clients;
    const ProcessAttribution attribution;
    MicrophoneUseReader reader(clients, attribution, QCoreApplication::applicationPid(),
                               QStringLiteral("com.brasquelin.velmorandine"));
    const QSet<QString> browsers{QStringLiteral("org.chromium.Chromium"), QString::fromLatin1(kMeetBrowserApplication)};
    const auto recognised = [&](const QString& id) { return isRecognisedMicrophoneHost(id, browsers); };
    MicrophoneHostScan scan;
    // A failed read returns false and leaves the previous scan in place, so a wait goes on polling
    // and can't succeed on an old result.
    const auto scanNow = [&] {
        const auto users = reader.read(recognised);
        if (!users)
            return false;
        scan = scanMicrophoneHosts(*users, browsers, QStringLiteral("com.brasquelin.velmorandine"), nullptr, {}, {});
        return true;
    };
    // Compared as a whole set, so an extra host fails as well as a missing one: four recorders
    // make three hosts and one unattributed user.
    const QSet<QString> expected{QStringLiteral("us.zoom.xos"), QStringLiteral("org.chromium.Chromium"),
                                 QStringLiteral("com.tinyspeck.slackmacgap")};
    // The four recorders' streams appear in any order: wait for the unknown one too.
    ASSERT_TRUE(waitUntil(
        [&] { return scanNow() && scan.microphoneHosts == expected && scan.unattributedUsers.size() == 1; }, 15000))
        << QStringList(scan.microphoneHosts.begin(), scan.microphoneHosts.end()).join(", ").toStdString();
    EXPECT_EQ(scan.unattributedUsers.size(), 1);

    // Destroying the recorder kills its process. The server drops the stream a little later, so
    // the host's disappearance is polled for.
    zoomRecorder.reset();
    EXPECT_TRUE(waitUntil([&] { return scanNow() && !scan.microphoneHosts.contains("us.zoom.xos"); }, 10000));
}

} // namespace
} // namespace velm::test
