// An opened recording in the real running application: its playback bar
// plays the recording's speech to the sound server and the position moves, a
// drag on the waveform seeks, the display-mode picker switches the text that
// Copy puts on the clipboard, "Show info" opens the details sheet, "Open file
// location" asks the desktop's file manager (a fake on the test's session
// bus) to show the folder, and a problem report reaches a loopback endpoint.
#include "DictationRun.h"
#include "ModeFixture.h"
#include "support/AtspiClient.h"
#include "support/EventLoop.h"
#include "support/LoopbackHttpServer.h"
#include "support/PipeSourceFeeder.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTimeZone>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace velm::test;

namespace {

// Plants a finished recording in the test desktop's user data, starts the application and works
// through that recording's controls in one long test. Controls are found by their accessible
// names, then pressed through the accessibility bus or clicked with xdotool at their place on
// screen. The results are read where they arrive: the sound server, the clipboard, the fake file
// manager's call log and the loopback report server. The steps build on each other, since each one
// uses the view that the previous one left open. The recording's folder and length, stored while
// it is written, supply the values expected later.
const QString kTranscript = QStringLiteral("Seven wild horses jumped over the quiet river at dawn.");
const QString kProcessed = QStringLiteral("Horses crossed the river at dawn.");
const QString kReportMessage = QStringLiteral("The ending is cut off");
const QString kFileManagerService = QStringLiteral("org.freedesktop.FileManager1");
const QString kFileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString kMockConnection = QStringLiteral("velm-e2e-file-manager");

/// 16-bit mono PCM WAV with the canonical 44-byte header.
bool writeSpeechWav(const QString& path, const std::vector<int16_t>& samples, int rate)
{
    // Two bytes per sample: 16000 samples make 32000 bytes of data.
    const quint32 dataBytes = quint32(samples.size() * sizeof(int16_t));
    QByteArray header;
    // The conversion writes little-endian bytes on any host, as the WAV format requires.
    auto put32 = [&header](quint32 value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        header.append(bytes, 4);
    };
    auto put16 = [&header](quint16 value) {
        char bytes[2];
        qToLittleEndian(value, bytes);
        header.append(bytes, 2);
    };
    header.append("RIFF");
    // The RIFF size leaves out its own first 8 bytes, so it is the rest of the 44-byte header, 36,
    // plus the data. For 32000 bytes of data it is 32036.
    put32(36 + dataBytes);
    header.append("WAVEfmt ");
    // The format block is 16 bytes long: format 1 for plain PCM, one channel, the sample rate,
    // bytes per second, bytes per frame and bits per sample.
    put32(16);
    put16(1);
    put16(1);
    put32(quint32(rate));
    // Bytes per second for one 2-byte channel: a rate of 16000 gives 32000.
    put32(quint32(rate * 2));
    put16(2);
    put16(16);
    header.append("data");
    put32(dataBytes);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // This constructor copies the samples, so the conversion in place below leaves the caller's
    // vector as it was.
    QByteArray data(reinterpret_cast<const char*>(samples.data()), qsizetype(dataBytes));
    qFromLittleEndian<qint16>(data.constData(), samples.size(), data.data()); // host order to file order
    // The header goes first, and a short write of either part counts as a failure.
    return file.write(header) == header.size() && file.write(data) == data.size();
}

// Holds the servers and helpers around the application. Setup leaves the application's
// accessibility node unset, and the test has to find it before it uses the lookup helpers.
class RecordingDetailsEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server has to listen before run.start(), because the callback below writes its
        // address into the application's settings.
        ASSERT_TRUE(reports.listen());
        // Every request is answered as a successful upload. What was really sent is checked
        // afterwards from the stored requests.
        reports.setHandler([](const LoopbackHttpServer::Request&) {
            return LoopbackHttpServer::json(R"({"success":true,"filename":"report.zip"})");
        });
        run.writeMode = [this](const DictationDesktop& desktop, quint16 port) {
            QString error = writeLoopbackSpeechMode(desktop, port);
            if (!error.isEmpty())
                return error;
            // Reports go to the test's server.
            QSettings defaults(QDir(desktop.configHome()).filePath(QStringLiteral("velmorandine/velmorandine.ini")),
                               QSettings::IniFormat);
            // The address is stored without a slash at its end. The test later expects the request
            // path to be exactly /upload-report.
            defaults.setValue(QStringLiteral("apiBaseURL"), reports.url().toString(QUrl::StripTrailingSlash));
            defaults.sync();
            // The recording is written from within run.start(), so its folder and length are known
            // once setup has gone on past that call.
            return writeRecording(desktop);
        };
        const QString error = run.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << run.diagnosis();
        // The accessibility client, the fake file manager and the test's own connection to it all
        // use this one bus.
        busAddress = run.desktop.environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        accessibility = std::make_unique<AtspiClient>(busAddress);
        ASSERT_TRUE(accessibility->isConnected()) << "no accessibility bus on the test desktop";
        ASSERT_TRUE(startFileManager()) << "the fake file manager did not start";
    }

    // Also runs after a setup that failed halfway, so the process may never have been started. One
    // that ignores the polite request for 3 seconds is killed.
    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(kMockConnection);
        if (fileManager.state() != QProcess::NotRunning) {
            fileManager.terminate();
            if (!fileManager.waitForFinished(3000))
                fileManager.kill();
        }
    }

    QString writeRecording(const DictationDesktop& desktop)
    {
        // The sentence is spoken twice to give playback and seeking enough length, while the
        // stored transcript holds it once.
        std::vector<int16_t> speech = synthesiseSpeech(desktop.root(), kTranscript + QLatin1Char(' ') + kTranscript,
                                                       DictationDesktop::kMicrophoneRate);
        // Less than three seconds of sound counts as a failed synthesis. The test needs room to
        // see the position reach 1 second and then to seek to three quarters.
        if (speech.size() < size_t(DictationDesktop::kMicrophoneRate) * 3)
            return QStringLiteral("espeak-ng or sox failed");
        speechSeconds = double(speech.size()) / DictationDesktop::kMicrophoneRate;
        const QDateTime when(QDate(2024, 5, 1), QTime(18, 0), QTimeZone::utc());
        // The folder is named after the recording's time in seconds since the epoch, the same
        // moment that the metadata gives as text. The path is kept to compare with what the file
        // manager is asked to show.
        folder = QDir(QDir(userDataFolder(desktop)).filePath(QStringLiteral("recordings")))
                     .filePath(QString::number(when.toSecsSinceEpoch()));
        if (!QDir().mkpath(folder))
            return QStringLiteral("could not create ") + folder;
        if (!writeSpeechWav(QDir(folder).filePath(QStringLiteral("output.wav")), speech,
                            DictationDesktop::kMicrophoneRate))
            return QStringLiteral("could not write the recording's audio");
        // The duration is in milliseconds, so 7.5 seconds become 7500. The processed text differs
        // from the transcript, which lets the test tell from the clipboard which of the two was
        // copied.
        const QJsonObject meta{
            {QStringLiteral("datetime"), when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))},
            {QStringLiteral("modelKey"), QStringLiteral("loopback")},
            {QStringLiteral("modelName"), QStringLiteral("Loopback")},
            {QStringLiteral("modeName"), QStringLiteral("Default")},
            {QStringLiteral("duration"), int(speechSeconds * 1000)},
            {QStringLiteral("processingTime"), 300},
            {QStringLiteral("rawResult"), kTranscript},
            {QStringLiteral("result"), kTranscript},
            {QStringLiteral("llmResult"), kProcessed},
            {QStringLiteral("kind"), QStringLiteral("dictation")},
        };
        QFile file(QDir(folder).filePath(QStringLiteral("meta.json")));
        if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(meta).toJson()) <= 0)
            return QStringLiteral("could not write ") + file.fileName();
        return {};
    }

    /// python3-dbusmock as the desktop's file manager; it keeps every call.
    bool startFileManager()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Replaces the bus address inherited from the surrounding session, so the fake registers
        // its name on the test's bus and not on the user's.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        fileManager.setProcessEnvironment(environment);
        fileManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The arguments are the bus name, the object path and the interface. The name and the
        // interface are the same string here.
        fileManager.start(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral("-m"), QStringLiteral("dbusmock"), kFileManagerService, kFileManagerPath,
                           kFileManagerService});
        if (!fileManager.waitForStarted(5000))
            return false;
        QDBusConnection bus = QDBusConnection::connectToBus(busAddress, kMockConnection);
        // A running process has not necessarily claimed its name yet, and a call made too early
        // would fail. interface() is null when the connection failed, so it is tested first.
        if (!waitUntil(
                [&] { return bus.interface() && bus.interface()->isServiceRegistered(kFileManagerService).value(); },
                10000))
            return false;
        QDBusMessage add =
            QDBusMessage::createMethodCall(kFileManagerService, kFileManagerPath,
                                           QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddMethod"));
        // The signature "ass" means a list of strings followed by one string. The list is what
        // shownItems() reads back.
        add << kFileManagerService << QStringLiteral("ShowItems") << QStringLiteral("ass") << QString() << QString();
        return bus.call(add, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
    }

    /// The first URI list of every ShowItems call so far.
    QStringList shownItems()
    {
        QStringList items;
        // A connection with this name already exists from startFileManager(), and Qt hands back
        // that one without opening another.
        QDBusConnection bus = QDBusConnection::connectToBus(busAddress, kMockConnection);
        QDBusMessage call = QDBusMessage::createMethodCall(kFileManagerService, kFileManagerPath,
                                                           QStringLiteral("org.freedesktop.DBus.Mock"),
                                                           QStringLiteral("GetMethodCalls"));
        call << QStringLiteral("ShowItems");
        const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
        // A failed query looks the same as no calls yet, so a caller that polls simply tries
        // again.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return items;
        // The reply is an array of structures, each with a time stamp and the call's arguments.
        // Both fields have to be read in this order, although only the arguments are used.
        const QDBusArgument argument = reply.arguments()[0].value<QDBusArgument>();
        argument.beginArray();
        while (!argument.atEnd()) {
            argument.beginStructure();
            qulonglong time = 0;
            QVariantList arguments;
            argument >> time >> arguments;
            argument.endStructure();
            // value(0) of a call without arguments is an invalid variant, which adds nothing to
            // the list.
            items << arguments.value(0).toStringList();
        }
        argument.endArray();
        return items;
    }

    // Searches again until a control with exactly this name is showing, and returns nothing when
    // the time runs out. The showing state leaves out controls of the same name on hidden pages.
    // The application's node must be set before the call.
    std::optional<AtspiNode> named(const QString& name, int timeoutMs = 10000)
    {
        std::optional<AtspiNode> found;
        waitUntil(
            [&] {
                found = accessibility->find(*application, [&](const AtspiNode& node) {
                    return accessibility->name(node) == name &&
                           accessibility->hasState(node, AtspiClient::State::showing);
                });
                return found.has_value();
            },
            timeoutMs);
        return found;
    }

    QString description(const AtspiNode& node) { return accessibility->description(node); }

    bool xdotool(const QStringList& arguments) { return run.desktop.run(QStringLiteral("xdotool"), arguments) == 0; }

    bool clickAt(QPoint point)
    {
        // Move and click go in a single xdotool call, so the pointer is already in place when the
        // button goes down.
        return xdotool({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                        QStringLiteral("click"), QStringLiteral("1")});
    }

    bool click(const AtspiNode& node)
    {
        // A view still sliding in carries its buttons along: the click goes
        // where the control came to rest, as a user's does.
        accessibility->waitUntilStill(node, 3000);
        // Read only after the wait, since an earlier rectangle could be out of date by the time of
        // the click. An empty one means there is nowhere to click, and the result is false.
        const QRect area = accessibility->screenExtents(node);
        return !area.isEmpty() && clickAt(area.center());
    }

    /// Whether a playback stream of the application is running on the sound server.
    bool isPlaying()
    {
        QByteArray output;
        if (run.desktop.run(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sink-inputs")}, &output,
                            3000) != 0)
            return false;
        // A paused stream can stay listed as corked, so the mere presence of a stream is not
        // enough.
        return output.contains("Corked: no");
    }

    /// Seconds of the playback bar's "m:ss of m:ss" position; -1 when unreadable.
    int shownSeconds(const AtspiNode& bar)
    {
        // "1:02 of 1:30" is cut to "1:02" and gives 62. Text that does not split into exactly two
        // parts at the colon gives -1.
        const QString text = description(bar).section(QStringLiteral(" of "), 0, 0);
        const QStringList parts = text.split(QLatin1Char(':'));
        return parts.size() == 2 ? parts[0].toInt() * 60 + parts[1].toInt() : -1;
    }

    /// The message in the uploaded archive's metadata.json.
    QString reportMessage(const QByteArray& zip)
    {
        const QString path = QDir(run.desktop.root()).filePath(QStringLiteral("received-report.zip"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(zip) != zip.size())
            return {};
        // Closing flushes the archive to disk before the other process opens it.
        file.close();
        QProcess reader;
        reader.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import sys, zipfile; "
                                     "sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read('metadata.json').decode())"),
                      path});
        // An archive that cannot be read, or has no metadata.json, makes Python exit with an
        // error. The empty result then fails the comparison with the typed message.
        if (!reader.waitForFinished(10000) || reader.exitCode() != 0)
            return {};
        return QJsonDocument::fromJson(reader.readAllStandardOutput())
            .object()
            .value(QStringLiteral("message"))
            .toString();
    }

    // Declared before the run, so it is destroyed after it and the application never outlives the
    // server it reports to.
    LoopbackHttpServer reports;
    DictationRun run;
    QString busAddress;
    QString folder;
    double speechSeconds = 0;
    QProcess fileManager;
    std::unique_ptr<AtspiClient> accessibility;
    // Set by the test once the application is on the accessibility bus. The lookups dereference it
    // without a check.
    std::optional<AtspiNode> application;
};

} // namespace

TEST_F(RecordingDetailsEndToEndTest, PlaysSeeksCopiesRevealsAndReports)
{
    // Opening this link brings up the application's window, whose controls the test then looks
    // for.
    ASSERT_EQ(run.app->openWithDesktop(QStringLiteral("velmorandine://settings")), 0) << run.diagnosis();
    ASSERT_TRUE(
        waitUntil([&] { return (application = accessibility->application(run.app->processId())).has_value(); }, 20000))
        << "the application never appeared on the accessibility bus";
    const auto seeAll = named(QStringLiteral("See all"), 20000);
    ASSERT_TRUE(seeAll) << "no \"See all\" on a shown home page\n" << run.diagnosis();
    ASSERT_TRUE(accessibility->doAction(*seeAll, QStringLiteral("Press")));

    // The row opens with its header and playback bar.
    std::optional<AtspiNode> row;
    ASSERT_TRUE(waitUntil(
        [&] {
            // Matches the beginning only, because the row's accessible name may go on after the
            // text. The processed text is the one the list shows.
            row = accessibility->find(*application, [&](const AtspiNode& node) {
                return accessibility->name(node).startsWith(kProcessed) &&
                       accessibility->hasState(node, AtspiClient::State::showing);
            });
            return row.has_value();
        },
        30000))
        << "the recording is not listed\n"
        << run.diagnosis();
    // The home page's recent list goes away as the History page comes: find
    // the row again until a click on it opens it.
    std::optional<AtspiNode> bar;
    // Each round lets the pages settle for half a second, looks the row up afresh and gives the
    // playback bar 3 seconds to appear. A row found earlier may belong to the page that is going
    // away. Rows without an area on screen are passed over, as they cannot be clicked.
    for (int attempt = 0; attempt < 5 && !bar; ++attempt) {
        spinFor(500);
        row = accessibility->find(*application, [&](const AtspiNode& node) {
            return accessibility->name(node).startsWith(kProcessed) &&
                   accessibility->hasState(node, AtspiClient::State::showing) &&
                   !accessibility->screenExtents(node).isEmpty();
        });
        if (row && click(*row))
            bar = named(QStringLiteral("Playback"), 3000);
    }
    ASSERT_TRUE(bar) << "the opened row shows no playback bar\n" << run.diagnosis();
    // Cut to whole seconds, so 7.9 becomes 7 and the bar's text has to end in ":07". This
    // comparison holds for speech shorter than a minute.
    const int wholeSeconds = int(speechSeconds);
    EXPECT_TRUE(waitUntil(
        [&] { return description(*bar).endsWith(QStringLiteral(":%1").arg(wholeSeconds, 2, 10, QLatin1Char('0'))); },
        10000))
        << "the bar reads \"" << description(*bar).toStdString() << "\"";

    // Play: the sound server gets a running stream and the position moves.
    auto play = named(QStringLiteral("Play"));
    ASSERT_TRUE(play);
    ASSERT_TRUE(click(*play));
    EXPECT_TRUE(waitUntil([&] { return isPlaying(); }, 10000)) << "no playback stream on the sound server";
    // An unreadable position gives -1 and cannot satisfy this wait.
    EXPECT_TRUE(waitUntil([&] { return shownSeconds(*bar) >= 1; }, 10000))
        << "the position did not move: \"" << description(*bar).toStdString() << "\"\n"
        << run.diagnosis();
    const auto pause = named(QStringLiteral("Pause"), 2000);
    ASSERT_TRUE(pause) << "the button does not offer Pause while playing";
    ASSERT_TRUE(click(*pause));
    // Playback has to be paused before the seek below, or the position would run on while it is
    // compared.
    ASSERT_TRUE(named(QStringLiteral("Play"), 5000)) << "the button did not go back to Play";

    // A drag on the waveform from a quarter to three quarters seeks there.
    const QRect track = accessibility->screenExtents(*bar);
    ASSERT_FALSE(track.isEmpty());
    const int y = track.center().y();
    // The waveform lies between the button (about 50 points) and the label (about 40).
    const int left = track.left() + 50;
    const int right = track.right() - 40;
    // With a bar from 100 to 600 the waveform is taken as 150 to 560, and the drag runs from 252
    // to 457.
    const int from = left + (right - left) / 4;
    const int to = left + (right - left) * 3 / 4;
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(from), QString::number(y),
                         QStringLiteral("mousedown"), QStringLiteral("1")}));
    // Five moves with short pauses make this a drag and not a jump. The last one lands exactly on
    // the target, because the multiplication comes before the division.
    for (int step = 1; step <= 5; ++step) {
        ASSERT_TRUE(
            xdotool({QStringLiteral("mousemove"), QString::number(from + (to - from) * step / 5), QString::number(y)}));
        spinFor(50);
    }
    ASSERT_TRUE(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    // For 8.4 seconds this is 6, and a reading of 5 to 7 passes. As the speech lasts at least 3
    // seconds, the -1 of an unreadable bar is always too far off.
    const int expected = int(speechSeconds * 0.75);
    EXPECT_TRUE(waitUntil([&] { return std::abs(shownSeconds(*bar) - expected) <= 1; }, 5000))
        << "after the drag the bar reads \"" << description(*bar).toStdString() << "\", expected near " << expected
        << " s";

    // The picker opens on the processed text; Original switches to the transcript.
    const auto picker = named(QStringLiteral("Display mode"));
    ASSERT_TRUE(picker) << "no display-mode picker";
    EXPECT_EQ(description(*picker), QStringLiteral("AI Processed"));
    const QRect pickerArea = accessibility->screenExtents(*picker);
    // The click goes to the middle of the picker, where the wait below expects it to choose
    // Original.
    ASSERT_TRUE(clickAt(QPoint(pickerArea.left() + pickerArea.width() / 2, pickerArea.center().y())));
    EXPECT_TRUE(waitUntil([&] { return description(*picker) == QStringLiteral("Original"); }, 5000))
        << "the picker reads \"" << description(*picker).toStdString() << "\"";
    const auto copy = named(QStringLiteral("Copy transcript"));
    ASSERT_TRUE(copy);
    ASSERT_TRUE(click(*copy));
    QByteArray clipboard;
    EXPECT_TRUE(waitUntil(
        [&] {
            // Cleared before each try, so that text from an earlier read cannot mix with the new
            // one.
            clipboard.clear();
            run.desktop.run(QStringLiteral("xclip"),
                            {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")},
                            &clipboard);
            return QString::fromUtf8(clipboard).trimmed() == kTranscript;
        },
        10000))
        << "the clipboard holds \"" << clipboard.toStdString() << "\"";

    // "Show info" opens the sheet; "Open file location" asks the file manager.
    const auto info = named(QStringLiteral("Show info"));
    ASSERT_TRUE(info);
    // The copy badge settles first, moving the buttons beside it.
    ASSERT_TRUE(accessibility->waitUntilStill(*info)) << "the header's buttons never stopped moving";
    ASSERT_TRUE(click(*info));
    const auto reveal = named(QStringLiteral("Open file location"));
    ASSERT_TRUE(reveal) << "the details sheet did not open\n" << run.diagnosis();
    ASSERT_TRUE(accessibility->doAction(*reveal, QStringLiteral("Press")));
    QStringList shown;
    // The assignment inside the condition keeps the last answer, so the check below looks at the
    // same list that ended the wait.
    EXPECT_TRUE(waitUntil([&] { return !(shown = shownItems()).isEmpty(); }, 10000))
        << "the file manager was not asked to show anything";
    // The request has to name the recording's folder itself, as a file URL. Without any call
    // value(0) is an empty string and the comparison fails without reading past the list's end.
    EXPECT_EQ(shown.value(0), QUrl::fromLocalFile(folder).toString());

    // A report with a message reaches the endpoint and the form says so.
    const auto reportIssue = named(QStringLiteral("Report issue"));
    ASSERT_TRUE(reportIssue);
    ASSERT_TRUE(accessibility->doAction(*reportIssue, QStringLiteral("Press")));
    const auto editor = named(QStringLiteral("Describe the issue"));
    ASSERT_TRUE(editor) << "no report form";
    ASSERT_TRUE(click(*editor));
    // Typed keys go to whatever holds the focus, so typing has to wait for it. The focus may sit
    // on the named editor or on a text field inside it, and both are accepted.
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto focus = accessibility->focused(*application);
            return focus && accessibility->isFocusedTextField(*focus) &&
                   (*focus == *editor || accessibility->isWithin(*focus, *editor));
        },
        10000))
        << "the report's field never took the focus";
    ASSERT_TRUE(run.keys->type(kReportMessage));
    const auto submit = named(QStringLiteral("Submit"));
    ASSERT_TRUE(submit);
    // The button becomes enabled only some time after the keys arrive, and pressing it earlier
    // would send nothing.
    ASSERT_TRUE(waitUntil([&] { return accessibility->hasState(*submit, AtspiClient::State::enabled); }, 5000))
        << "Submit stays disabled after typing";
    ASSERT_TRUE(accessibility->doAction(*submit, QStringLiteral("Press")));
    EXPECT_TRUE(waitUntil([&] { return reports.requestCount() > 0; }, 15000)) << "no report arrived\n"
                                                                              << run.diagnosis();
    // The expectation above does not end the test, so an empty list has to be kept away from
    // first().
    if (reports.requestCount() > 0) {
        const auto request = reports.requests().first();
        EXPECT_EQ(request.path, QByteArray("/upload-report"));
        EXPECT_EQ(reportMessage(request.body), kReportMessage);
    }
    EXPECT_TRUE(named(QStringLiteral("Submitted"), 10000)) << "the form does not say Submitted";
    // Stopping comes last and must give status 0, so a crash while quitting after all these steps
    // fails the test too.
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}
