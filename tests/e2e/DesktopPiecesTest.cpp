// The pieces the end-to-end dictation test stands on, each proved alone: the
// private desktop and its teardown, the microphone pipe, key presses reaching
// the focused field, the test program's clipboard, the transcription endpoint.
#include "DictationDesktop.h"
#include "KeyPresser.h"
#include "ProcessGroup.h"
#include "SoakTarget.h"
#include "SpeechEndpoint.h"
#include "TextFieldApp.h"
#include "support/EventLoop.h"
#include "support/PipeSourceFeeder.h"
#include "support/TempDir.h"
#include "util/AudioFileHelpers.h"

#include <QDir>
#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>

using namespace velm;
using namespace velm::test;

namespace {

/// Loudest 100 ms of 16-bit samples, full scale 1.0.
double loudestWindowRms(const QByteArray& pcm, int rate)
{
    // Samples are read in the machine's own byte order, and the halved size drops an odd trailing
    // byte. The audio is taken as mono.
    const auto* samples = reinterpret_cast<const qint16*>(pcm.constData());
    const qsizetype count = pcm.size() / 2;
    // At 16000 samples a second a window is 1600 samples.
    const qsizetype window = rate / 10;
    double loudest = 0;
    // Windows do not overlap, and a tail shorter than one window is left out. Input under 100 ms
    // therefore yields 0, the same as silence.
    for (qsizetype begin = 0; begin + window <= count; begin += window) {
        double sum = 0;
        for (qsizetype i = begin; i < begin + window; ++i)
            sum += double(samples[i]) * samples[i];
        // A steady sample value of 3277 gives about 0.1 here; a sine that peaks at 0.3 gives about
        // 0.21.
        loudest = std::max(loudest, std::sqrt(sum / double(window)) / 32768.0);
    }
    return loudest;
}

/// Processes whose command line holds `text`.
QList<qint64> processesNaming(const QString& text)
{
    QList<qint64> found;
    // The kernel parts the arguments in cmdline with NUL bytes, so the needle has to lie within a
    // single argument to match.
    const QByteArray needle = text.toLocal8Bit();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        // Only the entries of /proc with a numeric name are processes.
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        // A process may end between the listing and this open; it is then skipped. A zombie has an
        // empty command line and is not found either.
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(needle))
            found << pid;
    }
    return found;
}

// Every test gets a desktop of its own, started in SetUp and ended by the member's destructor,
// also when an assertion leaves the test early.
class DesktopPiecesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString error = desktop.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
    DictationDesktop desktop;
};

} // namespace

TEST_F(DesktopPiecesTest, TheMicrophoneRecordsTheSpeechWrittenIntoItsPipe)
{
    const std::vector<int16_t> speech = synthesiseSpeech(desktop.root(), QStringLiteral("Testing the microphone."));
    // Half a second of samples at the least, so that a failed or nearly empty synthesis stops the
    // test here and not at the loudness check.
    ASSERT_GT(speech.size(), size_t(DictationDesktop::kMicrophoneRate / 2)) << "espeak-ng or sox failed";
    PipeSourceFeeder& microphone = desktop.microphone();
    ASSERT_TRUE(microphone.isOpen());

    QProcess recorder;
    // PULSE_SERVER in this environment leads parec to the private sound server.
    recorder.setProcessEnvironment(desktop.environment());
    QByteArray recorded;
    QObject::connect(&recorder, &QProcess::readyReadStandardOutput,
                     [&] { recorded += recorder.readAllStandardOutput(); });
    // The default source, as the application uses it.
    ASSERT_TRUE(startInOwnGroup(recorder, QStringLiteral("parec"),
                                {QStringLiteral("--format=s16le"), QStringLiteral("--rate=16000"),
                                 QStringLiteral("--channels=1"), QStringLiteral("--raw"),
                                 QStringLiteral("--latency-msec=20")}));
    // 3200 bytes are 1600 samples, one full 100 ms window. With less, the silence check below
    // would pass without having measured anything.
    ASSERT_TRUE(waitUntil([&] { return recorded.size() > 3200; }, 10000)) << "parec records nothing";
    // The byte offset that parts the silent lead-in from what is recorded once the speech plays.
    const qsizetype before = recorded.size();
    // 0.001 of full scale is a sample value of about 33.
    EXPECT_LT(loudestWindowRms(recorded, 16000), 0.001) << "the microphone is not silent before the speech";

    microphone.play(speech);
    ASSERT_TRUE(waitUntil([&] { return !microphone.isPlaying(); }, 20000));
    // What was played is recorded once the recorder has caught up with it.
    ASSERT_TRUE(waitUntil([&] { return double(recorded.size() - before) / 2 > double(speech.size()) * 0.9; }, 10000))
        << "the recording holds " << (recorded.size() - before) / 2 << " of " << speech.size() << " samples";
    endGroup(recorder);
    const QByteArray during = recorded.mid(before);
    EXPECT_GT(double(during.size()) / 2, double(speech.size()) * 0.9);
    // Fifty times the limit for silence, so the two checks cannot both hold for the same sound.
    EXPECT_GT(loudestWindowRms(during, 16000), 0.05) << "the speech did not reach the recording";
}

TEST_F(DesktopPiecesTest, KeyPressesReachTheFocusedFieldAndTheClipboardRoundTrips)
{
    TextFieldApp field;
    ASSERT_TRUE(field.start(desktop));
    KeyPresser keys(desktop.display());
    ASSERT_TRUE(keys.isConnected());

    ASSERT_TRUE(keys.type(QStringLiteral("Hello world")));
    EXPECT_TRUE(field.waitForText(QStringLiteral("Hello world"), 5000)) << field.text().toStdString();

    ASSERT_TRUE(field.setClipboard(QStringLiteral("kept on the clipboard")));
    EXPECT_EQ(field.readClipboard(), QStringLiteral("kept on the clipboard"));
    // The field is emptied first, so that the text awaited below can only have come from the
    // paste.
    ASSERT_TRUE(field.clear());
    ASSERT_TRUE(keys.press({QStringLiteral("Control_L"), QStringLiteral("v")}));
    EXPECT_TRUE(field.waitForText(QStringLiteral("kept on the clipboard"), 5000)) << field.text().toStdString();
    // An unknown key name has to be reported as a failure.
    EXPECT_FALSE(keys.press({QStringLiteral("NoSuchKey")}));
}

TEST_F(DesktopPiecesTest, StoppingEndsEveryProcessItStarted)
{
    TextFieldApp field;
    ASSERT_TRUE(field.start(desktop));
    // Read while the program still runs, because the number serves as its process group below. A
    // value of 0 or 1 would not name a group of its own.
    const qint64 fieldGroup = field.processId();
    ASSERT_GT(fieldGroup, 1);
    // The field is a client of the desktop's display, so it ends before the desktop does.
    field.stop();
    const QList<qint64> groups = desktop.stop();
    // One group for each daemon that start() launched. The tray owner is an object within the test
    // and adds none; a further daemon in start() changes this number.
    EXPECT_EQ(groups.size(), 5); // Xvfb, openbox, session bus, AT-SPI launcher, PulseAudio
    for (const qint64 group : groups + QList<qint64>{fieldGroup})
        EXPECT_TRUE(livingMembers(group).isEmpty()) << "group " << group << " outlived the desktop";
}

TEST_F(DesktopPiecesTest, StoppingATmuxTargetEndsItsServer)
{
    if (QStandardPaths::findExecutable(QStringLiteral("tmux")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xterm")).isEmpty())
        GTEST_SKIP() << "tmux or xterm is not installed";
    // The path lies in this desktop's own folder, so the search by command line cannot take
    // another tmux server of the machine for this one.
    const QString socket = QDir(desktop.root()).filePath(QStringLiteral("tmux-soak"));
    {
        SoakTarget target(SoakTargetKind::tmux);
        const QString error = target.start(desktop);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        // Without a server found here, the empty list awaited after the scope would prove nothing.
        ASSERT_FALSE(processesNaming(socket).isEmpty()) << "no tmux server runs on " << socket.toStdString();
    }
    // The server leaves the terminal's group: only the target's end can stop it.
    const bool ended = waitUntil([&] { return processesNaming(socket).isEmpty(); }, 5000);
    EXPECT_TRUE(ended) << "the tmux server outlived its target";
}

namespace {

// One upload and the HTTP status that the endpoint has to answer it with.
struct UploadCase {
    const char* name;
    QByteArray file;
    int status;
};

// A 220 Hz tone as a mono WAV file. An amplitude of 0 gives a well-formed file of pure silence,
// and a failed encoding gives an empty array.
QByteArray wavOf(double seconds, double amplitude, int rate = 16000)
{
    // 0.2 seconds at 16000 samples a second make 3200 samples.
    std::vector<float> samples(size_t(seconds * rate));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(amplitude * std::sin(double(i) * 2 * M_PI * 220 / rate));
    return encodeWAV16(samples, rate, 1).value_or(QByteArray());
}

} // namespace

TEST(SpeechEndpointTest, AnswersOnlyAPlausibleSpeechUpload)
{
    SpeechEndpoint endpoint({QStringLiteral("The sentence."), 0.5, 0.01});
    ASSERT_TRUE(endpoint.listen());
    QNetworkAccessManager network;
    QByteArray truncated = wavOf(1.0, 0.3);
    // The header stays whole and still announces the full second, while the last 1000 bytes, or
    // 500 samples, are gone.
    truncated.chop(1000);
    const UploadCase cases[] = {
        {"speech", wavOf(1.0, 0.3), 200},    {"silence", wavOf(1.0, 0.0), 400},
        {"too short", wavOf(0.2, 0.3), 400}, {"not a wav", QByteArray("ID3 this is no wave file at all"), 400},
        {"truncated", truncated, 400},
    };
    for (const UploadCase& upload : cases) {
        SCOPED_TRACE(upload.name);
        auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart model;
        model.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; name=\"model\""));
        model.setBody("e2e-model");
        QHttpPart file;
        file.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"file\"; filename=\"audio.wav\""));
        file.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("audio/wav"));
        file.setBody(upload.file);
        form->append(model);
        form->append(file);
        QNetworkRequest request(
            QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(endpoint.port()).arg(SpeechEndpoint::kPath)));
        QNetworkReply* reply = network.post(request, form);
        // post() does not take the form over, yet reads from it during the upload. As the reply's
        // child it lives as long as the reply and is deleted with it.
        form->setParent(reply);
        ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }, 10000));
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), upload.status)
            << endpoint.lastProblem().toStdString();
        const QByteArray body = reply->readAll();
        // The sentence has to be in the accepted answer and must not leak into a refusal.
        EXPECT_EQ(body.contains("The sentence."), upload.status == 200) << body.toStdString();
        EXPECT_EQ(endpoint.lastModel(), "e2e-model");
        reply->deleteLater();
    }
    // The totals cover the whole table: one case expects 200 and four expect 400. A new case
    // changes one of the two numbers.
    EXPECT_EQ(endpoint.answered(), 1);
    EXPECT_EQ(endpoint.rejected(), 4);
}
