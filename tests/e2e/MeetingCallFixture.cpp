/*
 * Builds the surroundings of a meeting test and plays a two-sided call into them. startDesktop()
 * comes first, as it writes the mode with the ports of both servers; launchApp() then starts the
 * application and the road that drives its windows. talk() expects a recording to begin, plays the
 * remote side through the speakers and feeds the near side to the microphone, delayed to match.
 * The rest reads results back, from the windows through accessibility and from the meta.json of
 * the recording.
 */
#include "MeetingCallFixture.h"

#include "DictationEvidence.h"
#include "ModeFixture.h"
#include "ProcessGroup.h"
#include "support/EventLoop.h"
#include "support/PipeSourceFeeder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>

namespace velm::test {

// Also runs after a test that stopped early, so the player and the application may not exist yet.
// The road was built on *app and is dropped before the application is stopped.
void MeetingCallFixture::TearDown()
{
    if (speakers)
        endGroup(*speakers, 500);
    road.reset();
    if (app)
        app->stop();
}

QString MeetingCallFixture::startDesktop()
{
    // An empty string means success, as in launchApp(). Both servers must be listening before the
    // mode is written, because their ports go into it.
    if (!speech.listen())
        return QStringLiteral("the speech server did not listen");
    if (!notes.listen())
        return QStringLiteral("the notes server did not listen");
    desktop.leaveOutTray();
    const QString error = desktop.start();
    if (!error.isEmpty())
        return error;
    return writeLoopbackMeetingMode(desktop, speech.port(), notes.port());
}

QString MeetingCallFixture::launchApp()
{
    // Assigning `app` destroys the process object of an earlier launch, so the road built on that
    // one goes first. If the start fails, the road stays null.
    road.reset();
    app = std::make_unique<VelmorandineProcess>(desktop);
    if (!app->start())
        return QStringLiteral("velmorandine did not start\n") + app->log();
    road = std::make_unique<MeetingWindowRoad>(desktop, *app);
    return {};
}

void MeetingCallFixture::talk(double seconds)
{
    // The ASSERT macros leave only this function, not the test that called it; a caller has to
    // check for a fatal failure itself before relying on the call.
    ASSERT_TRUE(waitUntil([&] { return desktop.isCapturing(); }, 20000)) << "nobody records the microphone";
    const QString speakerFile = QDir(desktop.root()).filePath(QStringLiteral("remote-voice.wav"));
    QFile file(speakerFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(script.speakerTrackWav(seconds));
    // Closing flushes the samples to disk before paplay opens the file.
    file.close();
    speakers = std::make_unique<QProcess>();
    speakers->setProcessEnvironment(desktop.environment());
    speakers->setStandardOutputFile(QProcess::nullDevice());
    ASSERT_TRUE(startInOwnGroup(*speakers, QStringLiteral("paplay"),
                                {QStringLiteral("--device=speakers"), QStringLiteral("--client-name=Call"),
                                 QStringLiteral("--latency-msec=30"), speakerFile}));
    // The speakers are heard only when the sound the sink rendered ahead of
    // the call has played out (up to two seconds while nobody asked it for
    // less): the room's voice waits as long, so that the two sides take
    // turns as the script has them instead of talking over each other.
    std::optional<double> callHeardIn;
    ASSERT_TRUE(waitUntil([&] { return (callHeardIn = callPlayoutDelaySeconds()).has_value(); }, 20000))
        << "the call's player never played into the speakers";
    // The delay becomes leading silence: 1.5 seconds puts 1.5 * kRate zero samples in front of the
    // voice. The fraction of a sample is cut off.
    std::vector<int16_t> room(size_t(*callHeardIn * MeetingScript::kRate), 0);
    const std::vector<int16_t> voice = script.microphoneTrack(seconds, 0.08, 0.0);
    room.insert(room.end(), voice.begin(), voice.end());
    desktop.microphone().play(room);
}

// Gives no value while pactl fails or the player has no running stream yet, so talk() can simply
// poll it.
std::optional<double> MeetingCallFixture::callPlayoutDelaySeconds() const
{
    QByteArray output;
    if (desktop.run(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sink-inputs")}, &output, 3000) !=
        0)
        return std::nullopt;
    // pactl prints one block per stream. Splitting at the block's heading keeps the name, the
    // corked state and the latency of one stream together, so another player's latency is not
    // taken for the call's.
    for (const QString& input : QString::fromUtf8(output).split(QStringLiteral("Sink Input #"))) {
        if (!input.contains(QStringLiteral("application.name = \"Call\"")) ||
            !input.contains(QStringLiteral("Corked: no")))
            continue;
        // pactl counts in microseconds: "Sink Latency: 1500000 usec" gives 1.5.
        static const QRegularExpression latency(QStringLiteral("Sink Latency: (\\d+) usec"));
        const QRegularExpressionMatch match = latency.match(input);
        if (match.hasMatch())
            return match.captured(1).toDouble() / 1e6;
    }
    return std::nullopt;
}

std::string MeetingCallFixture::diagnosis() const
{
    return ("speech:\n" + speech.describe() + "notes:\n" + notes.describe() + "application log:\n" +
            (app ? app->log().right(4000) : QString()))
        .toStdString();
}

QString MeetingCallFixture::textOf(const std::optional<AtspiNode>& window, const QString& name)
{
    // A missing window or element gives an empty text, not a failure. The zero timeout means that
    // a caller expecting text to appear has to poll this method.
    const auto node = window ? road->shown(name, false, 0, window) : std::nullopt;
    if (!node)
        return {};
    QString texts;
    // The callback claims no match on any node, so the search serves as a walk that gathers each
    // visited node's text on a line of its own.
    road->accessibility().find(*node, [&](const AtspiNode& inside) {
        texts += road->accessibility().text(inside) + QLatin1Char('\n');
        return false;
    });
    return texts;
}

std::optional<AtspiNode> MeetingCallFixture::meetingRow(const QString& text, int timeoutMs)
{
    // Set anew by each poll, so it is empty after a timeout and waitUntil's own result can be
    // ignored.
    std::optional<AtspiNode> row;
    AtspiClient& a = road->accessibility();
    waitUntil(
        [&] {
            // The text is looked for in the node's description. Requiring it to be showing and to
            // offer an action passes over hidden nodes and plain labels that carry the same text.
            row = a.find(*road->application(), [&](const AtspiNode& node) {
                return a.description(node).contains(text) && a.hasState(node, AtspiClient::State::showing) &&
                       !a.actionNames(node).isEmpty();
            });
            return row.has_value();
        },
        timeoutMs);
    return row;
}

QJsonObject MeetingCallFixture::meetingMeta() const
{
    for (const RecordingFolder& folder : findRecordingFolders(userDataFolder(desktop))) {
        // Only a folder that already has its output.ogg counts, and the first such folder wins, so
        // with several finished recordings the listing order decides. Without one, or with text
        // that is no JSON object, the result is an empty object.
        if (QFileInfo::exists(QDir(folder.path).filePath(QStringLiteral("output.ogg"))))
            return QJsonDocument::fromJson(folder.metaText.toUtf8()).object();
    }
    return {};
}

} // namespace velm::test
