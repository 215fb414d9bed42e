// A meeting recorded with the real application as a user records it: "New
// recording" clicked on the Meetings page, the live meeting window, End and
// its confirmation; one voice in the microphone with the other's echo, the
// other voice played by another program, a speech server that hears which
// sentences each upload holds and a chat server that writes the notes. What
// the user keeps is checked on disk: the audio, meta.json and the database
// with its full-text index.
#include "DictationDesktop.h"
#include "DictationEvidence.h"
#include "MeetingNotesServer.h"
#include "MeetingSpeechServer.h"
#include "MeetingVoices.h"
#include "MeetingWindowRoad.h"
#include "ModeFixture.h"
#include "ProcessGroup.h"
#include "SpeechEndpoint.h"
#include "VelmorandineProcess.h"
#include "support/AtspiClient.h"
#include "support/EventLoop.h"
#include "support/PipeSourceFeeder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <numbers>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace velm::test;

namespace {

constexpr qint64 kSecondNs = 1'000'000'000;

/// The raw transcript of every database row, by folder name.
QMap<QString, QString> transcriptsInDatabase(const QString& databasePath, QString* error)
{
    QMap<QString, QString> rows;
    sqlite3* database = nullptr;
    if (sqlite3_open_v2(databasePath.toUtf8().constData(), &database, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(database));
        sqlite3_close(database);
        return rows;
    }
    sqlite3_busy_timeout(database, 2000);
    sqlite3_stmt* statement = nullptr;
    const char* sql = "SELECT r.folderName, f.rawResult FROM recording r JOIN recording_fts f ON f.recordingId = r.id";
    if (sqlite3_prepare_v2(database, sql, -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const auto text = [&](int column) {
                const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
                return value ? QString::fromUtf8(value) : QString();
            };
            rows.insert(text(0), text(1));
        }
    } else {
        *error = QString::fromUtf8(sqlite3_errmsg(database));
    }
    sqlite3_finalize(statement);
    sqlite3_close(database);
    return rows;
}

/// Empty when `transcript` holds each of `texts` exactly once and in their
/// order, else what is wrong.
QString orderProblem(const QString& transcript, const QStringList& texts)
{
    qsizetype previous = -1;
    for (const QString& text : texts) {
        const qsizetype at = transcript.indexOf(text);
        if (at < 0)
            return QStringLiteral("\"%1\" is missing").arg(text);
        if (transcript.indexOf(text, at + 1) >= 0)
            return QStringLiteral("\"%1\" is there twice").arg(text);
        if (at < previous)
            return QStringLiteral("\"%1\" comes too early").arg(text);
        previous = at;
    }
    return {};
}

class MeetingEndToEndTest : public ::testing::Test {
protected:
    static constexpr double kTrackSeconds = 66;

    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        ASSERT_TRUE(notes.listen());
        desktop.leaveOutTray();
        QString error = desktop.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        error = writeLoopbackMeetingMode(desktop, server.port(), notes.port());
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        launch();
    }

    void TearDown() override
    {
        if (loudspeaker)
            endGroup(*loudspeaker, 500);
        if (speakers)
            endGroup(*speakers, 500);
        if (app)
            app->stop();
    }

    void launch()
    {
        app = std::make_unique<VelmorandineProcess>(desktop);
        ASSERT_TRUE(app->start()) << "velmorandine did not start\n" << app->log().toStdString();
        road = std::make_unique<MeetingWindowRoad>(desktop, *app);
        const QString error = road->connect(30000);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << diagnosis();
    }

    /// The live window offers End: the meeting records.
    bool endOffered()
    {
        const auto live = road->window(QString::fromLatin1(MeetingWindowRoad::kLiveWindowTitle));
        return live && road->shown(QStringLiteral("End recording"), true, 0, live).has_value();
    }

    /// Starts a meeting with "New recording" on the Meetings page and begins
    /// the conversation: the local voice and the echo into the microphone,
    /// the remote voice from another program into the speakers.
    void startMeetingAndTalk()
    {
        // A microphone hears the room from the start, silence before anyone
        // speaks: without a writer the pipe gives the application nothing,
        // and the meeting's audio would begin only with the first words.
        ASSERT_TRUE(desktop.microphone().isOpen()) << "the microphone's pipe did not open";
        QString error = road->openMeetingsPage();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << diagnosis();
        startClickedNs = monotonicNs();
        error = road->clickNewRecording();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << diagnosis();
        ASSERT_TRUE(waitUntil([&] { return endOffered(); }, 15000))
            << "the meeting window never showed the meeting recording\n"
            << road->shownElements().toStdString() << diagnosis();
        // Recording began between the click and now.
        recordingSinceNs = monotonicNs();
        ASSERT_TRUE(waitUntil([&] { return desktop.isCapturing(); }, 10000)) << "nobody records the microphone";

        const QString speakerFile = QDir(desktop.root()).filePath(QStringLiteral("remote-voice.wav"));
        QFile file(speakerFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(withStartMark(script.speakerTrackWav(kTrackSeconds)));
        file.close();
        // What the speakers play, heard as the application hears it: the
        // call's stream shows uncorked about a second before its sound comes
        // out of the null sink, and an echo fed that early would reach the
        // microphone before its voice, unlike any call's echo.
        loudspeaker = std::make_unique<QProcess>();
        loudspeaker->setProcessEnvironment(desktop.environment());
        loudspeaker->setStandardErrorFile(QDir(desktop.root()).filePath(QStringLiteral("parec.log")));
        ASSERT_TRUE(startInOwnGroup(*loudspeaker, QStringLiteral("parec"),
                                    {QStringLiteral("--device=speakers.monitor"), QStringLiteral("--raw"),
                                     QStringLiteral("--format=s16le"), QStringLiteral("--rate=16000"),
                                     QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=10"),
                                     QStringLiteral("--client-name=Loudspeaker")}));
        speakers = std::make_unique<QProcess>();
        speakers->setProcessEnvironment(desktop.environment());
        speakers->setStandardOutputFile(QProcess::nullDevice());
        speakers->setStandardErrorFile(QDir(desktop.root()).filePath(QStringLiteral("paplay.log")));
        // The call plays with a call's short buffer: with none, the null sink
        // runs up to 2 s ahead of its clock, and the voice would leave the
        // "loudspeaker" long after the echo the microphone track holds.
        ASSERT_TRUE(startInOwnGroup(*speakers, QStringLiteral("paplay"),
                                    {QStringLiteral("--device=speakers"), QStringLiteral("--client-name=Call"),
                                     QStringLiteral("--latency-msec=30"), speakerFile}));
        // The echo follows the voice into the microphone, so the microphone
        // track starts once the speakers play the call's first sound.
        ASSERT_TRUE(
            waitUntil([&] { return loudspeakerPlaysCall() || speakers->state() == QProcess::NotRunning; }, 15000));
        ASSERT_TRUE(loudspeakerPlaysCall()) << "the call never played: " << readText(QStringLiteral("paplay.log"))
                                            << readText(QStringLiteral("parec.log"));
        micPlayedNs = monotonicNs();
        desktop.microphone().play(script.microphoneTrack(kTrackSeconds, 0.08, 0.3));
        endGroup(*loudspeaker, 500);
        loudspeaker.reset();
    }

    /// The call's track with a faint 20 ms tone first, long before its first
    /// sentence, so the speakers' monitor tells when the track comes out.
    static QByteArray withStartMark(QByteArray wav)
    {
        constexpr qsizetype kDataAt = 44;
        const int samples = MeetingScript::kRate / 50;
        for (int i = 0; i < samples && kDataAt + 2 * i + 1 < wav.size(); ++i) {
            const auto value =
                qint16(std::lround(1500.0 * std::sin(2 * std::numbers::pi * 1000.0 * i / MeetingScript::kRate)));
            wav[kDataAt + 2 * i] = char(quint16(value) & 0xff);
            wav[kDataAt + 2 * i + 1] = char(quint16(value) >> 8);
        }
        return wav;
    }

    /// Whether the speakers' monitor has carried the call's start mark.
    bool loudspeakerPlaysCall()
    {
        if (markHeard)
            return true;
        heardFromSpeakers += loudspeaker->readAllStandardOutput();
        for (qsizetype at = 0; at + 1 < heardFromSpeakers.size(); at += 2) {
            const auto value =
                qint16(quint16(quint8(heardFromSpeakers[at])) | (quint16(quint8(heardFromSpeakers[at + 1])) << 8));
            if (std::abs(int(value)) > 500) {
                markHeard = true;
                break;
            }
        }
        heardFromSpeakers.remove(0, heardFromSpeakers.size() & ~qsizetype(1));
        return markHeard;
    }

    std::string readText(const QString& name) const
    {
        QFile file(QDir(desktop.root()).filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

    /// Waits (with the event loop turning) until the meeting is `seconds` long.
    void recordFor(double seconds)
    {
        const auto until = recordingSinceNs + qint64(seconds * double(kSecondNs));
        const int timeoutMs = int((until - monotonicNs()) / 1'000'000) + 5000;
        ASSERT_TRUE(waitUntil([&] { return monotonicNs() >= until || !app->isRunning(); }, timeoutMs));
        ASSERT_TRUE(app->isRunning()) << "the application ended during the meeting\n" << diagnosis();
    }

    /// The meeting's recording folder.
    std::optional<RecordingFolder> meetingFolder() const
    {
        for (const RecordingFolder& folder : findRecordingFolders(userDataFolder(desktop))) {
            if (QFileInfo::exists(QDir(folder.path).filePath(QStringLiteral("output.ogg"))))
                return folder;
        }
        return std::nullopt;
    }

    /// The transcript meta.json keeps.
    static QString metaTranscript(const RecordingFolder& folder)
    {
        const QJsonObject meta = QJsonDocument::fromJson(folder.metaText.toUtf8()).object();
        return meta.value(QStringLiteral("rawResult")).toString();
    }

    /// Seconds of audio output.ogg decodes to; negative when it does not decode.
    double decodedSeconds(const QString& folder) const
    {
        const QString wav = QDir(desktop.root()).filePath(QStringLiteral("decoded.wav"));
        QFile::remove(wav);
        QByteArray output;
        if (desktop.run(QStringLiteral("opusdec"),
                        {QStringLiteral("--quiet"), QStringLiteral("--rate"), QStringLiteral("16000"),
                         QDir(folder).filePath(QStringLiteral("output.ogg")), wav},
                        &output, 30000) != 0)
            return -1;
        QFile file(wav);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        const auto samples = MeetingSpeechServer::decodeWav(file.readAll());
        return samples ? double(samples->size()) / MeetingScript::kRate : -1;
    }

    std::string diagnosis() const
    {
        return ("answers:\n" + server.describe() + "notes:\n" + notes.describe() + "application log:\n" +
                (app ? app->log().right(4000) : QString()))
            .toStdString();
    }

    /// Sentences that end before `seconds` of the meeting.
    QStringList textsEndingBefore(double seconds) const
    {
        QStringList texts;
        for (const MeetingSentence& sentence : script.sentences()) {
            if (sentence.endSeconds() < seconds)
                texts.append(sentence.text);
        }
        return texts;
    }

    // Sixteen sentences, one every 3.4 s from 2 s: the last ends near 54.6 s.
    MeetingScript script = MeetingScript::alternating(16, 2.0, 3.4);
    MeetingSpeechServer server{script};
    MeetingNotesServer notes{QStringLiteral("# Zephyrine launch\nThe release ships on Friday.\n")};
    DictationDesktop desktop;
    std::unique_ptr<VelmorandineProcess> app;
    std::unique_ptr<MeetingWindowRoad> road;
    std::unique_ptr<QProcess> speakers;
    std::unique_ptr<QProcess> loudspeaker;
    QByteArray heardFromSpeakers;
    bool markHeard = false;
    qint64 startClickedNs = 0;
    qint64 recordingSinceNs = 0;
    qint64 micPlayedNs = 0;
};

} // namespace

TEST_F(MeetingEndToEndTest, RecordsAMeetingFromTheMeetingsPageToItsEnd)
{
    startMeetingAndTalk();
    recordFor(60);
    const qint64 stopClickedNs = monotonicNs();
    const QString ending = road->endMeeting();
    ASSERT_TRUE(ending.isEmpty()) << ending.toStdString() << "\n" << diagnosis();
    // The window stops offering End once the meeting stopped.
    ASSERT_TRUE(waitUntil([&] { return !endOffered(); }, 15000)) << "the meeting never stopped\n" << diagnosis();
    const qint64 stoppedNs = monotonicNs();

    const QStringList texts = script.texts();
    std::optional<RecordingFolder> folder;
    ASSERT_TRUE(waitUntil(
        [&] {
            folder = meetingFolder();
            return folder && orderProblem(metaTranscript(*folder), texts).isEmpty();
        },
        60000))
        << "the meeting did not finish with every sentence in meta.json: "
        << (folder ? orderProblem(metaTranscript(*folder), texts).toStdString() : std::string("no folder")) << "\n"
        << (folder ? folder->metaText.left(3000).toStdString() : std::string()) << "\n"
        << diagnosis();

    // The meeting lasted at least from when the window showed it recording
    // to the End click, at most from the start click to the window showing
    // it stopped.
    const double shortest = double(stopClickedNs - recordingSinceNs) / double(kSecondNs);
    const double longest = double(stoppedNs - startClickedNs) / double(kSecondNs);
    const double decoded = decodedSeconds(folder->path);
    EXPECT_GE(decoded, shortest - 0.5) << "output.ogg is shorter than the meeting";
    EXPECT_LE(decoded, longest + 0.5) << "output.ogg is longer than the meeting";

    const QString database = findDatabase(desktop.root());
    ASSERT_FALSE(database.isEmpty()) << "no velmorandine.sqlite";
    QString error;
    QMap<QString, QString> rows;
    ASSERT_TRUE(waitUntil(
        [&] {
            rows = transcriptsInDatabase(database, &error);
            return orderProblem(rows.value(QFileInfo(folder->path).fileName()), texts).isEmpty();
        },
        10000))
        << "the database row does not hold the transcript: "
        << orderProblem(rows.value(QFileInfo(folder->path).fileName()), texts).toStdString() << " "
        << error.toStdString();
    EXPECT_EQ(fullTextSearch(database, QStringLiteral("zephyrine"), &error).size(), 1) << error.toStdString();
    EXPECT_EQ(server.rejected(), 0) << server.lastProblem().toStdString();
}

TEST_F(MeetingEndToEndTest, KeepsAudioAndCheckpointedTranscriptThroughACrash)
{
    startMeetingAndTalk();
    recordFor(35);
    const qint64 killedAtNs = monotonicNs();
    ASSERT_EQ(::kill(pid_t(app->processId()), SIGKILL), 0);
    ASSERT_TRUE(waitUntil([&] { return !app->isRunning(); }, 10000));
    const QList<int> answeredEarly = server.sentencesAnsweredBefore(killedAtNs - 10 * kSecondNs);
    ASSERT_FALSE(answeredEarly.isEmpty()) << "nothing was answered in the first 25 s\n" << diagnosis();

    std::optional<RecordingFolder> folder = meetingFolder();
    if (!folder) {
        QStringList files;
        const QDir recordings(QDir(userDataFolder(desktop)).filePath(QStringLiteral("recordings")));
        QDirIterator it(recordings.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(recordings.relativeFilePath(it.next()));
        FAIL() << "no meeting folder with output.ogg; the recordings hold: "
               << files.join(QLatin1Char(' ')).toStdString() << "\n"
               << diagnosis();
    }
    EXPECT_GE(decodedSeconds(folder->path), 34.0) << "output.ogg lost more than the last second";
    QStringList kept;
    for (int index : answeredEarly)
        kept.append(script.sentences()[size_t(index)].text);
    EXPECT_EQ(orderProblem(metaTranscript(*folder), kept), QString())
        << "meta.json lost a sentence answered more than 10 s before the crash\n"
        << folder->metaText.left(3000).toStdString() << "\n"
        << diagnosis();

    // The next launch lists the meeting on the Meetings page.
    if (speakers)
        endGroup(*speakers, 500);
    const qint64 relaunchedNs = monotonicNs();
    // A busy speech service refuses the tail's first upload; the next one is
    // answered late, once the test has seen the row say it runs.
    server.failNextUploads(1);
    server.holdNextAnswer();
    launch();
    AtspiClient accessibility(desktop.environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
    ASSERT_TRUE(accessibility.isConnected()) << "no accessibility bus on the test desktop";
    ASSERT_EQ(app->openWithDesktop(QStringLiteral("velmorandine://settings")), 0) << diagnosis();
    std::optional<AtspiNode> application;
    ASSERT_TRUE(
        waitUntil([&] { return (application = accessibility.application(app->processId())).has_value(); }, 20000))
        << "the application never appeared on the accessibility bus";
    // A meeting's row is named by its title and tells the rest in its description.
    const auto showing = [&](const std::function<bool(const QString&)>& matches) {
        return accessibility.find(*application, [&](const AtspiNode& node) {
            return matches(accessibility.description(node)) &&
                   accessibility.hasState(node, AtspiClient::State::showing);
        });
    };
    std::optional<AtspiNode> meetingsTab;
    ASSERT_TRUE(waitUntil(
        [&] {
            meetingsTab = accessibility.find(*application, [&](const AtspiNode& node) {
                return accessibility.name(node) == QStringLiteral("Meetings") &&
                       accessibility.hasState(node, AtspiClient::State::showing) &&
                       !accessibility.actionNames(node).isEmpty();
            });
            return meetingsTab.has_value();
        },
        20000))
        << "no Meetings entry in the settings window\n"
        << diagnosis();
    ASSERT_TRUE(accessibility.doAction(*meetingsTab, accessibility.actionNames(*meetingsTab).first()));
    const QString transcribing = QStringLiteral("Ended unexpectedly · Transcribing the last part…");
    EXPECT_TRUE(waitUntil(
        [&] {
            return server.isHoldingAnAnswer() &&
                   showing([&](const QString& text) { return text.startsWith(transcribing); }).has_value();
        },
        45000))
        << "the meeting's row does not say that its last part is being transcribed (an upload "
        << (server.isHoldingAnAnswer() ? "is" : "is not") << " waiting)\n"
        << diagnosis();
    server.releaseHeldAnswer();

    // The launch recovers the cut-off meeting: its length is its audio's,
    // what was said after the last checkpoint is transcribed, and it is
    // marked as ended unexpectedly.
    const double audioSeconds = decodedSeconds(folder->path);
    QJsonObject meta;
    ASSERT_TRUE(waitUntil(
        [&] {
            folder = meetingFolder();
            meta = folder ? QJsonDocument::fromJson(folder->metaText.toUtf8()).object() : QJsonObject();
            return meta.value(QStringLiteral("endedUnexpectedly")).toBool();
        },
        60000))
        << "the meeting was never marked as ended unexpectedly\n"
        << (folder ? folder->metaText.left(3000).toStdString() : std::string()) << "\n"
        << diagnosis();
    EXPECT_NEAR(meta.value(QStringLiteral("duration")).toDouble() / 1000.0, audioSeconds, 0.3);
    EXPECT_TRUE(waitUntil(
        [&] {
            return showing([&](const QString& name) {
                       return name.startsWith(QStringLiteral("Ended unexpectedly · ")) &&
                              !name.startsWith(transcribing);
                   })
                .has_value();
        },
        20000))
        << "the meeting's row does not say that it ended unexpectedly, or still says its last part runs";
    // The untranscribed tail went to the speech server, and everything it
    // heard, before the crash and in the tail, is kept in order. (Whether it
    // recognises a sentence from the Opus file is the stand-in server's
    // matter, so what it answered is the measure.)
    const bool tailSent =
        std::any_of(server.answers().begin(), server.answers().end(),
                    [&](const MeetingSpeechServer::Answer& answer) { return answer.atNs > relaunchedNs; });
    EXPECT_TRUE(tailSent) << "the tail was never transcribed\n" << diagnosis();
    EXPECT_EQ(server.failedUploads(), 1) << "the refused upload was never made";
    // Every sentence the audio on disk holds whole is in meta.json: the
    // refused upload was asked for again. (The track began at most this
    // long after the audio did.)
    const double trackOffset = double(micPlayedNs - startClickedNs) / double(kSecondNs);
    QStringList insideAudio;
    for (const MeetingSentence& sentence : script.sentences()) {
        if (trackOffset + sentence.endSeconds() + 1.0 <= audioSeconds)
            insideAudio.append(sentence.text);
    }
    ASSERT_FALSE(insideAudio.isEmpty());
    EXPECT_EQ(orderProblem(metaTranscript(*folder), insideAudio), QString())
        << "the recovered meeting lacks a sentence its audio holds (" << audioSeconds << " s)\n"
        << folder->metaText.left(3000).toStdString() << "\n"
        << diagnosis();
    QStringList heard;
    for (int index : server.sentencesAnsweredBefore(monotonicNs()))
        heard.append(script.sentences()[size_t(index)].text);
    EXPECT_EQ(orderProblem(metaTranscript(*folder), heard), QString())
        << "the recovered meeting lacks what the speech server heard\n"
        << folder->metaText.left(3000).toStdString() << "\n"
        << diagnosis();

    // As after End, the meeting gets its notes and, with them, its title:
    // the row is named by it, and the review window offers Share.
    const QString title = QStringLiteral("Zephyrine launch");
    ASSERT_TRUE(waitUntil(
        [&] {
            folder = meetingFolder();
            meta = folder ? QJsonDocument::fromJson(folder->metaText.toUtf8()).object() : QJsonObject();
            return meta.value(QStringLiteral("llmResult")).toString().contains(QStringLiteral("ships on Friday"));
        },
        60000))
        << "the recovered meeting never got its notes\n"
        << (folder ? folder->metaText.left(3000).toStdString() : std::string()) << "\n"
        << diagnosis();
    EXPECT_EQ(meta.value(QStringLiteral("title")).toString(), title);
    std::optional<AtspiNode> row;
    ASSERT_TRUE(waitUntil(
        [&] {
            row = accessibility.find(*application, [&](const AtspiNode& node) {
                return accessibility.name(node) == title &&
                       accessibility.description(node).startsWith(QStringLiteral("Ended unexpectedly · ")) &&
                       accessibility.hasState(node, AtspiClient::State::showing) &&
                       !accessibility.actionNames(node).isEmpty();
            });
            return row.has_value();
        },
        20000))
        << "no row named by the recovered meeting's title; shown:\n"
        << road->shownElements().toStdString() << diagnosis();
    ASSERT_TRUE(road->click(*row) || road->press(*row));
    const QString review = QString::fromLatin1(MeetingWindowRoad::kReviewWindowTitle);
    ASSERT_TRUE(waitUntil([&] { return road->window(review).has_value(); }, 20000))
        << "the row opened no review window\n"
        << diagnosis();
    const auto share = road->shown(QStringLiteral("Share summary"), true, 20000, road->window(review));
    ASSERT_TRUE(share) << "the review window has no Share button; shown:\n"
                       << road->shownElements(road->window(review)).toStdString() << diagnosis();
    EXPECT_TRUE(waitUntil([&] { return accessibility.hasState(*share, AtspiClient::State::enabled); }, 20000))
        << "Share stays greyed for the recovered meeting";
}

/// The recordings folder on a small tmpfs of its own, for one test.
class SmallRecordingsDisk {
public:
    explicit SmallRecordingsDisk(QString folder) : m_folder(std::move(folder))
    {
        QDir().mkpath(m_folder);
        if (::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    "size=3m,mode=0700") == 0)
            m_mounted = true;
        else
            m_reason = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~SmallRecordingsDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    const QString& reason() const { return m_reason; }
    /// Writes until the disk takes not one byte more.
    bool fill() const
    {
        const int descriptor = ::open(QFile::encodeName(filler()).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (descriptor < 0)
            return false;
        const std::vector<char> block(64 * 1024, 'x');
        for (std::size_t size = block.size(); size > 0; size /= 2)
            while (::write(descriptor, block.data(), size) == ssize_t(size)) {
            }
        ::close(descriptor);
        return true;
    }
    void free() const { QFile::remove(filler()); }

private:
    QString filler() const { return QDir(m_folder).filePath(QStringLiteral(".filler")); }
    QString m_folder;
    bool m_mounted = false;
    QString m_reason;
};

// The recordings folder fills while the meeting records, then the user frees
// space: the meeting goes on, and what it keeps is whole on disk.
TEST_F(MeetingEndToEndTest, AFullDiskWhileRecordingLosesNothingOnceSpaceIsFreed)
{
    SmallRecordingsDisk disk(QDir(userDataFolder(desktop)).filePath(QStringLiteral("recordings")));
    if (!disk.mounted())
        GTEST_SKIP() << "a tmpfs cannot be mounted here (" << disk.reason().toStdString()
                     << "); the full disk is tried through injected writers in the session tests";
    startMeetingAndTalk();
    const auto live = [&] { return road->window(QString::fromLatin1(MeetingWindowRoad::kLiveWindowTitle)); };
    // Private notes, typed before the disk fills.
    const auto privateNotes = road->shown(QStringLiteral("Private notes"), false, 10000, live());
    ASSERT_TRUE(privateNotes) << "no private notes in the live window\n" << road->shownElements(live()).toStdString();
    const auto placeholder =
        road->shown(QStringLiteral("A space for private notes about your meeting."), false, 10000, privateNotes);
    ASSERT_TRUE(placeholder);
    ASSERT_TRUE(road->click(*placeholder));
    ASSERT_TRUE(waitUntil(
        [&] {
            return road->accessibility()
                .find(*privateNotes,
                      [&](const AtspiNode& inside) { return road->accessibility().isFocusedTextField(inside); })
                .has_value();
        },
        10000));
    const QString typed = QStringLiteral("ask about the budget");
    ASSERT_TRUE(road->keys().type(typed));
    recordFor(12);

    ASSERT_TRUE(disk.fill());
    recordFor(30);
    // The user is told (the first warning shows; the others wait behind it),
    // and the meeting still records.
    const auto told = road->shownWhere(
        [](const QString& name) {
            return name == QStringLiteral("The disk is full") || name == QStringLiteral("The meeting could not be saved");
        },
        false, 15000);
    EXPECT_TRUE(told) << "the user was not told the disk is full\n" << road->shownElements().toStdString();
    ASSERT_TRUE(endOffered()) << "the meeting stopped on the full disk\n" << diagnosis();
    disk.free();
    // The warnings go, as the user would close them.
    for (int i = 0; i < 3; ++i)
        if (const auto ok = road->shown(QStringLiteral("OK"), true, 2000))
            road->press(*ok);
    recordFor(60);

    const qint64 stopClickedNs = monotonicNs();
    const QString ending = road->endMeeting();
    ASSERT_TRUE(ending.isEmpty()) << ending.toStdString() << "\n" << diagnosis();
    ASSERT_TRUE(waitUntil([&] { return !endOffered(); }, 15000)) << "the meeting never stopped\n" << diagnosis();

    const QStringList texts = script.texts();
    std::optional<RecordingFolder> folder;
    ASSERT_TRUE(waitUntil(
        [&] {
            folder = meetingFolder();
            return folder && orderProblem(metaTranscript(*folder), texts).isEmpty();
        },
        60000))
        << "meta.json does not hold every sentence: "
        << (folder ? orderProblem(metaTranscript(*folder), texts).toStdString() : std::string("no folder")) << "\n"
        << diagnosis();
    const QJsonObject meta = QJsonDocument::fromJson(folder->metaText.toUtf8()).object();
    EXPECT_TRUE(meta.value(QStringLiteral("privateNotes")).toString().contains(typed));
    const double shortest = double(stopClickedNs - recordingSinceNs) / double(kSecondNs);
    EXPECT_GE(decodedSeconds(folder->path), shortest - 0.5) << "output.ogg lost audio held for the full disk";
    EXPECT_GE(meta.value(QStringLiteral("duration")).toDouble() / 1000.0, shortest - 1.0) << "the stored length";
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(QDir(folder->path).filePath(".meeting-in-progress")); },
                          30000))
        << "the in-progress mark stayed on a whole meeting";
}

/// How the program ends once the disk has room again.
enum class ProgramEnd { quit, killedAndStartedAgain };

class MeetingFullDiskAfterEndTest : public MeetingEndToEndTest, public ::testing::WithParamInterface<ProgramEnd> {
protected:
    /// Clicks `target` with the pointer, waits until a text field under
    /// `notes` has the focus, and types `text` at the end of the notes.
    ::testing::AssertionResult typeIntoNotes(const AtspiNode& target, const AtspiNode& notes, const QString& text)
    {
        AtspiClient& accessibility = road->accessibility();
        if (!road->click(target))
            return ::testing::AssertionFailure() << "the notes could not be clicked";
        const auto focused = [&] {
            return accessibility.isFocusedTextField(notes) ||
                   accessibility
                       .find(notes, [&](const AtspiNode& inside) { return accessibility.isFocusedTextField(inside); })
                       .has_value();
        };
        if (!waitUntil(focused, 10000))
            return ::testing::AssertionFailure() << "the notes never took the focus";
        if (!road->keys().press({QStringLiteral("Control_L"), QStringLiteral("End")}) || !road->keys().type(text))
            return ::testing::AssertionFailure() << "the keys could not be typed";
        return ::testing::AssertionSuccess();
    }
};

// The disk fills while the meeting records and is freed only after its end:
// every note typed while it was full, before and after the end, the
// transcript and the audio held meanwhile are on disk once there is room,
// whether the program then quits or is killed and started again.
TEST_P(MeetingFullDiskAfterEndTest, WhatTheMeetingHeldIsOnDiskOnceThereIsRoomAfterItsEnd)
{
    SmallRecordingsDisk disk(QDir(userDataFolder(desktop)).filePath(QStringLiteral("recordings")));
    if (!disk.mounted())
        GTEST_SKIP() << "a tmpfs cannot be mounted here (" << disk.reason().toStdString()
                     << "); the full disk is tried through injected writers in the session tests";
    startMeetingAndTalk();
    const auto live = [&] { return road->window(QString::fromLatin1(MeetingWindowRoad::kLiveWindowTitle)); };
    const auto privateNotes = road->shown(QStringLiteral("Private notes"), false, 10000, live());
    ASSERT_TRUE(privateNotes) << "no private notes in the live window\n" << road->shownElements(live()).toStdString();
    const auto placeholder =
        road->shown(QStringLiteral("A space for private notes about your meeting."), false, 10000, privateNotes);
    ASSERT_TRUE(placeholder);
    ASSERT_TRUE(typeIntoNotes(*placeholder, *privateNotes, QStringLiteral("kestrel")));
    recordFor(12);

    ASSERT_TRUE(disk.fill());
    recordFor(24);
    ASSERT_TRUE(typeIntoNotes(*privateNotes, *privateNotes, QStringLiteral(", heron")));
    recordFor(30);
    const qint64 stopClickedNs = monotonicNs();
    const QString ending = road->endMeeting();
    ASSERT_TRUE(ending.isEmpty()) << ending.toStdString() << "\n" << diagnosis();
    ASSERT_TRUE(waitUntil([&] { return !endOffered(); }, 15000)) << "the meeting never stopped\n" << diagnosis();
    // Told that the meeting waits for room, and where it is kept.
    const QString keptLine = QStringLiteral("they are kept until there is room");
    EXPECT_TRUE(waitUntil([&] { return app->lineArrival(keptLine, stopClickedNs).has_value(); }, 20000)) << diagnosis();
    // Typed into the finished meeting's notes, while the disk is still full.
    std::optional<AtspiNode> finishedNotes;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto window = live();
            finishedNotes = window ? road->shown(QStringLiteral("Notes"), false, 0, window) : std::nullopt;
            return finishedNotes.has_value();
        },
        15000))
        << "no notes in the finished meeting's window\n"
        << road->shownElements().toStdString();
    ASSERT_TRUE(typeIntoNotes(*finishedNotes, *finishedNotes, QStringLiteral(", plover")));
    const QString typed = QStringLiteral("kestrel, heron, plover");

    const qint64 freedNs = monotonicNs();
    disk.free();
    // Every sentence said before the end: what the transcription heard, and
    // what it could not while the disk held the audio, transcribed once the
    // audio is on disk.
    const QStringList texts = textsEndingBefore(double(stopClickedNs - micPlayedNs) / double(kSecondNs) - 1.0);
    ASSERT_FALSE(server.sentencesAnsweredBefore(freedNs).isEmpty()) << diagnosis();
    std::optional<RecordingFolder> folder;
    const auto whole = [&] {
        folder = meetingFolder();
        if (!folder)
            return false;
        const QJsonObject meta = QJsonDocument::fromJson(folder->metaText.toUtf8()).object();
        return meta.value(QStringLiteral("privateNotes")).toString().contains(typed) &&
               orderProblem(metaTranscript(*folder), texts).isEmpty() &&
               !QFileInfo::exists(QDir(folder->path).filePath(QStringLiteral(".meeting-in-progress")));
    };
    ASSERT_TRUE(waitUntil(whole, 60000)) << "what the meeting held is not on disk once there is room: "
                                         << (folder ? folder->metaText.left(3000).toStdString() : std::string()) << "\n"
                                         << diagnosis();

    // The window no longer says what is no longer true.
    EXPECT_TRUE(waitUntil(
        [&] { return !road->shown(QStringLiteral("The meeting could not be saved"), false, 0).has_value(); }, 15000))
        << road->shownElements().toStdString();

    if (GetParam() == ProgramEnd::quit) {
        EXPECT_EQ(app->stop(), 0) << diagnosis();
    } else {
        ASSERT_EQ(::kill(pid_t(app->processId()), SIGKILL), 0);
        ASSERT_TRUE(waitUntil([&] { return !app->isRunning(); }, 10000));
        if (speakers)
            endGroup(*speakers, 500);
        launch();
    }
    ASSERT_TRUE(whole()) << "lost after the program ended: "
                         << (folder ? folder->metaText.left(3000).toStdString() : std::string());
    const QJsonObject meta = QJsonDocument::fromJson(folder->metaText.toUtf8()).object();
    EXPECT_FALSE(meta.contains(QStringLiteral("damagedReason")));
    const double shortest = double(stopClickedNs - recordingSinceNs) / double(kSecondNs);
    EXPECT_GE(decodedSeconds(folder->path), shortest - 0.5) << "output.ogg lost audio held at the end";
    EXPECT_GE(meta.value(QStringLiteral("duration")).toDouble() / 1000.0, shortest - 1.0) << "the stored length";
}

INSTANTIATE_TEST_SUITE_P(Ends, MeetingFullDiskAfterEndTest,
                         ::testing::Values(ProgramEnd::quit, ProgramEnd::killedAndStartedAgain),
                         [](const ::testing::TestParamInfo<ProgramEnd>& info) {
                             return info.param == ProgramEnd::quit ? std::string("Quit")
                                                                   : std::string("KilledAndStartedAgain");
                         });

// A meeting cut off while it records whose meta.json is then damaged: the
// next launch lists it as damaged, says why, and keeps its audio.
TEST_F(MeetingEndToEndTest, AMeetingWithADamagedMetaJsonIsListedAsDamagedAfterACrash)
{
    startMeetingAndTalk();
    recordFor(12);
    ASSERT_EQ(::kill(pid_t(app->processId()), SIGKILL), 0);
    ASSERT_TRUE(waitUntil([&] { return !app->isRunning(); }, 10000));
    if (speakers)
        endGroup(*speakers, 500);
    const std::optional<RecordingFolder> folder = meetingFolder();
    ASSERT_TRUE(folder) << "no meeting folder with output.ogg\n" << diagnosis();
    const QString metaPath = QDir(folder->path).filePath(QStringLiteral("meta.json"));
    QFile meta(metaPath);
    ASSERT_TRUE(meta.open(QIODevice::ReadWrite));
    const QByteArray whole = meta.readAll();
    ASSERT_TRUE(meta.resize(whole.size() / 2));
    meta.close();
    const double audioSeconds = decodedSeconds(folder->path);
    ASSERT_GT(audioSeconds, 10.0);

    launch();
    AtspiClient accessibility(desktop.environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
    ASSERT_TRUE(accessibility.isConnected()) << "no accessibility bus on the test desktop";
    ASSERT_EQ(app->openWithDesktop(QStringLiteral("velmorandine://settings")), 0) << diagnosis();
    std::optional<AtspiNode> application;
    ASSERT_TRUE(
        waitUntil([&] { return (application = accessibility.application(app->processId())).has_value(); }, 20000));
    std::optional<AtspiNode> meetingsTab;
    ASSERT_TRUE(waitUntil(
        [&] {
            meetingsTab = accessibility.find(*application, [&](const AtspiNode& node) {
                return accessibility.name(node) == QStringLiteral("Meetings") &&
                       accessibility.hasState(node, AtspiClient::State::showing) &&
                       !accessibility.actionNames(node).isEmpty();
            });
            return meetingsTab.has_value();
        },
        20000))
        << "no Meetings entry in the settings window\n"
        << diagnosis();
    ASSERT_TRUE(accessibility.doAction(*meetingsTab, accessibility.actionNames(*meetingsTab).first()));
    EXPECT_TRUE(waitUntil(
        [&] {
            return accessibility
                .find(*application,
                      [&](const AtspiNode& node) {
                          return accessibility.description(node).contains(
                                     QStringLiteral("Damaged: its meta.json could not be read")) &&
                                 accessibility.hasState(node, AtspiClient::State::showing);
                      })
                .has_value();
        },
        60000))
        << "the meeting's row does not say it is damaged\n"
        << diagnosis();
    // The damaged file is kept beside the rebuilt one, and the audio is the meeting's.
    EXPECT_EQ(QFile(metaPath + QStringLiteral(".damaged")).size(), whole.size() / 2);
    QJsonObject rebuilt;
    ASSERT_TRUE(waitUntil(
        [&] {
            QFile file(metaPath);
            rebuilt = file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
            return rebuilt.value(QStringLiteral("duration")).toDouble() > 0;
        },
        60000));
    EXPECT_NEAR(rebuilt.value(QStringLiteral("duration")).toDouble() / 1000.0, audioSeconds, 0.3);
    EXPECT_FALSE(QFileInfo::exists(QDir(folder->path).filePath(QStringLiteral(".meeting-in-progress"))));
}
