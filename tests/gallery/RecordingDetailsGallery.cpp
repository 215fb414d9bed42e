/*
 * Takes pictures of the playback bar, the details header, the details sheet and its report form,
 * each in several states. One DetailsStage supplies the stores, modes and player for all of them,
 * and its recording() makes the folder and metadata each widget is opened on. Widgets are shown
 * and given real time to load and settle before they go to the `shoot` callback. The playback
 * manager is shared, so the sections that load audio reset it when they are done. States within a
 * section build on each other, so their order matters.
 */
#include "RecordingDetailsGallery.h"

#include "audio/WavFile.h"
#include "catalog/ModelManager.h"
#include "database/DatabaseManager.h"
#include "database/RecordingRepository.h"
#include "history/HistoryManager.h"
#include "history/RecordingMetadataWriter.h"
#include "history/RecordingPlaybackManager.h"
#include "history/ReportUploadManager.h"
#include "history/WaveformDataProvider.h"
#include "input/PasteClipboard.h"
#include "modes/ModeManager.h"
#include "modes/SettingsManager.h"
#include "platform/fake/InMemorySecureStore.h"
#include "platform/fake/ScriptedAudioPlayback.h"
#include "ui/history/AnimatedCopyButton.h"
#include "ui/history/PlaybackButtonView.h"
#include "ui/history/RecordingDetailsHeader.h"
#include "ui/history/RecordingDetailsSheet.h"
#include "ui/history/RecordingFolderRevealer.h"
#include "ui/history/RecordingPlaybackView.h"
#include "ui/history/RecordingWaveformView.h"
#include "ui/history/ReportIssueForm.h"
#include "ui/panel/Panel.h"
#include "util/AppFolders.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace velm::gallery {
namespace {

// Accepts text and drops it, so copying in a widget reports success while the desktop's clipboard
// stays as it was.
class GalleryClipboard final : public PasteClipboard {
public:
    std::optional<std::vector<PasteboardItem>> backupItems() override { return std::nullopt; }
    bool setString(const QString&, bool) override { return true; }
    bool isOwnChange() const override { return true; }
    void restoreItems(const std::vector<PasteboardItem>&) override {}
};

// Polls about every 10 ms while events keep running, so loads and replies can arrive during the
// wait. After 20 seconds it gives up without a word: callers cannot tell a timeout from success,
// and the picture is then taken of whatever is there.
void waitUntilTrue(const std::function<bool()>& condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < 20000)
        QTest::qWait(10);
}

/// Stores, modes and a player on a temporary folder.
struct DetailsStage {
    DetailsStage()
        : folders(defaults, SystemFolders{folder.filePath("home"), folder.filePath("docs"), folder.filePath("data")})
    {
        // The base URL points at the local machine, not at a model service.
        models = std::make_unique<ModelManager>(ModelManager::Dependencies{defaults,
                                                                           bus,
                                                                           secureStore,
                                                                           folders,
                                                                           network,
                                                                           nullptr,
                                                                           nullptr,
                                                                           QUrl(QStringLiteral("http://127.0.0.1:9/")),
                                                                           {},
                                                                           {}});
        settings = std::make_unique<SettingsManager>(SettingsManager::Dependencies{bus, folders});
        // Dereferences both the models and the settings, so it has to be created after them.
        modes = std::make_unique<ModeManager>(ModeManager::Dependencies{defaults, bus, folders, *models, *settings});
        for (const char* name : {"Email", "Notes", "Slack message"}) {
            Mode mode = Mode::builtInDefault();
            // The key is the name in lower case with dashes: "Slack message" becomes
            // "slack-message". "Email" and "Notes" are also the mode names in the sheet metadata
            // further down.
            mode.key = QString::fromLatin1(name).toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
            mode.name = QString::fromLatin1(name);
            modes->saveMode(mode);
        }
        database.open();
    }

    /// A recording folder with speech-like audio of `seconds`.
    Recording recording(const QString& name, double seconds, RecordingMetadata metadata = {})
    {
        // The same "recordings" folder that the history manager below is given.
        const QString path = QDir(folder.path()).filePath(QStringLiteral("recordings/") + name);
        QDir().mkpath(path);
        // With zero seconds the folder exists but holds no output.wav. The missing-file state
        // needs exactly that, and the header and sheet sections use it to avoid making audio.
        if (seconds > 0) {
            // 16000 samples a second: 120 seconds make 1,920,000 samples. 3725 seconds make
            // 59,600,000, of which only the first 1,920,000 are computed.
            std::vector<float> samples(std::size_t(seconds * 16000));
            // Two minutes of it, repeated: an hour computed sample by sample
            // took seconds of every gallery run.
            const std::size_t period = std::min(samples.size(), std::size_t(120 * 16000));
            for (std::size_t i = 0; i < period; ++i) {
                const double t = double(i) / 16000;
                // The product of the two sines lies between -1 and 1, so this lies between 0 and
                // 1. Squared and multiplied by 0.6, it keeps each sample within -0.6 and 0.6,
                // clear of clipping, with loud and quiet stretches for the waveform to show.
                const double syllables = 0.5 + 0.5 * std::sin(t * 9.0) * std::sin(t * 1.3 + 0.4);
                samples[i] = float(0.6 * syllables * syllables * std::sin(t * 900 + std::sin(t * 40)));
            }
            // Has to run upwards, because from the third period on it reads samples this loop has
            // written itself. For recordings of up to two minutes, `period` equals the size and
            // nothing is copied.
            for (std::size_t i = period; i < samples.size(); ++i)
                samples[i] = samples[i - period];
            writeWavFile(samples, QDir(path).filePath("output.wav"), WavFileOperation::create);
        }
        Recording made;
        made.folderPath = path;
        made.id = QUuid::createUuid();
        made.metadata = std::make_shared<RecordingMetadata>(std::move(metadata));
        return made;
    }

    RecordingDetailsHeader::Dependencies headerDependencies() { return {history, *modes, bus, clipboard, nullptr}; }
    RecordingDetailsSheet::Dependencies sheetDependencies()
    {
        return {*modes, history, clipboard, revealer, reports, nullptr, nullptr};
    }

    // Members are built in this order and destroyed in reverse, and many initialisers use members
    // above them. The folder comes first so that it is removed last, after the database and the
    // stores working inside it.
    QTemporaryDir folder;
    // Kept in memory, so the run neither reads nor changes the user's own settings.
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter bus;
    InMemorySecureStore secureStore;
    AppFolders folders;
    QNetworkAccessManager network;
    std::unique_ptr<ModelManager> models;
    std::unique_ptr<SettingsManager> settings;
    std::unique_ptr<ModeManager> modes;
    DatabaseManager database{QDir(folder.path()).filePath("db/velmorandine.sqlite")};
    // The repository and the history post here, while models, settings, modes and the header are
    // given `bus`.
    NotificationCenter center;
    RecordingRepository repository{database, &center};
    RecordingMetadataWriter writer;
    HistoryManager history{repository, center, writer, QDir(folder.path()).filePath("recordings")};
    ScriptedAudioPlayback player;
    RecordingPlaybackManager playback{player};
    WaveformDataProvider waveforms;
    GalleryClipboard clipboard;
    // The connection name is one that nothing here sets up, and the fallback ignores its URL, so
    // no file manager opens.
    RecordingFolderRevealer revealer{QDBusConnection(QStringLiteral("none")), [](const QUrl&) {}};
    // Uploads go to a local address. The "failed" state of the report form depends on no server
    // answering there.
    ReportUploadManager reports{network, QUrl(QStringLiteral("http://127.0.0.1:9/api"))};
};

/// A bar in a 420-point frame, loaded and with its bars drawn.
std::unique_ptr<QWidget> barFrame(DetailsStage& stage, const Recording& recording, RecordingPlaybackView*& bar)
{
    auto frame = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(frame.get());
    column->setContentsMargins(10, 10, 10, 10);
    // The frame owns the bar, so the pointer handed back through `bar` is good only as long as the
    // returned frame lives.
    bar = new RecordingPlaybackView(stage.playback, stage.waveforms, recording, {}, frame.get());
    // Turned off before the frame is shown, so the bars stand at full height at once instead of
    // being caught while growing.
    bar->waveform()->setAnimatesHeights(false);
    column->addWidget(bar);
    // The margins of 10 on each side leave the bar 400 of the 420 points, and the 20 added to the
    // height is the top and bottom margin.
    frame->resize(420, bar->sizeHint().height() + 20);
    frame->show();
    RecordingPlaybackView* shown = bar;
    // Both parts are needed: amplitudes can be present while another load is still pending, and
    // the picture would then show bars about to change.
    waitUntilTrue([&] { return !shown->waveform()->amplitudes().isEmpty() && shown->waveform()->pendingLoads() == 0; });
    // Waits for the player as well, since the bar's state depends on it. A recording without a
    // file does not get one, so the second test ends the wait at once instead of after 20 seconds.
    waitUntilTrue(
        [&] { return stage.playback.hasPlayer() || !QFileInfo::exists(recording.folderPath + "/output.wav"); });
    QTest::qWait(30);
    return frame;
}

} // namespace

void shootRecordingDetails(const RecordingDetailsShootFunction& shoot, ColorScheme)
{
    DetailsStage stage;
    {
        const Recording speech = stage.recording(QStringLiteral("speech"), 120);
        RecordingPlaybackView* bar = nullptr;
        auto frame = barFrame(stage, speech, bar);
        shoot("recording-playback-bar", "at-rest", *frame);
        // 48 of 120 seconds is 40 percent, hence "playing-40". play() is a coroutine task, and
        // waitFor() runs the event loop until it is done.
        QCoro::waitFor(stage.playback.play(48));
        // Jumps to the end of the button's change between play and pause, which the picture could
        // otherwise catch half way.
        bar->button()->finishAnimation();
        QTest::qWait(20);
        shoot("recording-playback-bar", "playing-40", *frame);
        stage.playback.pause();
        // 90 of 120 seconds, so the paused picture stands at three quarters and differs clearly
        // from the playing one.
        stage.playback.seek(90);
        bar->button()->finishAnimation();
        QTest::qWait(20);
        shoot("recording-playback-bar", "paused", *frame);
        // Takes a fraction, not seconds: 0.25 of 120 seconds is 30. The scrub stays open for the
        // picture and is ended at the same place afterwards.
        bar->scrubTo(0.25);
        QTest::qWait(20);
        shoot("recording-playback-bar", "scrubbing", *frame);
        bar->endScrub(0.25);
        // The player is shared by all bars. If it stayed, the hasPlayer() wait in barFrame() could
        // be met by this recording's player instead of the new one's.
        stage.playback.reset();
    }
    {
        const Recording missing = stage.recording(QStringLiteral("missing"), 0);
        RecordingPlaybackView* bar = nullptr;
        auto frame = barFrame(stage, missing, bar);
        shoot("recording-playback-bar", "missing-file", *frame);
    }
    {
        // 3725 seconds are 62 minutes and 5 seconds, which takes the time labels past the hour.
        const Recording hour = stage.recording(QStringLiteral("hour"), 3725);
        RecordingPlaybackView* bar = nullptr;
        auto frame = barFrame(stage, hour, bar);
        shoot("recording-playback-bar", "62-minutes", *frame);
        stage.playback.reset();
    }
    {
        // This recording has both the spoken and the rewritten text, so there are two versions to
        // pick between. The "without-picker" recording further down has only the spoken one.
        RecordingMetadata withModel;
        withModel.result = QStringLiteral("the spoken words");
        withModel.llmResult = QStringLiteral("The rewritten words.");
        const Recording recording = stage.recording(QStringLiteral("header"), 0, withModel);
        QWidget frame;
        auto* column = new QVBoxLayout(&frame);
        auto* header = new RecordingDetailsHeader(stage.headerDependencies(), recording, DisplayMode::Ai, &frame);
        column->addWidget(header);
        frame.resize(480, 80);
        frame.show();
        QTest::qWait(20);
        shoot("recording-details-header", "with-picker", frame);
        // Sets the button's look directly, so nothing is copied. It is set back below so that the
        // next pictures do not show it.
        header->copyButton()->setShowCopiedState(true, false);
        QTest::qWait(20);
        shoot("recording-details-header", "copied", frame);
        header->copyButton()->setShowCopiedState(false, false);
        header->setMultipleSelected(true);
        QTest::qWait(20);
        shoot("recording-details-header", "several-selected", frame);
        // Back to a single selection before the panel is opened, so the panel belongs to the
        // ordinary header.
        header->setMultipleSelected(false);
        header->openProcessingPanel();
        QTest::qWait(50);
        // The panel is pictured by itself, not as part of the frame. If none was opened, the
        // picture is left out and the run goes on.
        if (Panel* panel = header->processingPanel())
            shoot("recording-details-header", "mode-panel", *panel);
        header->closeProcessingPanel();
    }
    {
        RecordingMetadata plain;
        plain.result = QStringLiteral("only words");
        const Recording recording = stage.recording(QStringLiteral("plain"), 0, plain);
        QWidget frame;
        auto* column = new QVBoxLayout(&frame);
        column->addWidget(
            new RecordingDetailsHeader(stage.headerDependencies(), recording, DisplayMode::Voice, &frame));
        frame.resize(480, 80);
        frame.show();
        QTest::qWait(20);
        shoot("recording-details-header", "without-picker", frame);
    }
    {
        RecordingMetadata dictation;
        dictation.datetime = QStringLiteral("2025-03-05T15:07:12Z");
        dictation.modeName = QStringLiteral("Email");
        dictation.recordingDevice = QStringLiteral("alsa_input:usb:Yeti Nano");
        dictation.duration = 12400;
        dictation.modelName = QStringLiteral("Whisper Small");
        dictation.processingTime = 830;
        dictation.languageModelName = QStringLiteral("Llama 3.1 8B");
        dictation.languageModelProcessingTime = 1450;
        dictation.prompt = QStringLiteral("Rewrite the dictation as a short, friendly email. Keep the names and "
                                          "numbers exactly as spoken, fix the grammar, and end with a greeting.");
        // This sheet stays alive to the end of the block, because the report form is opened on it
        // after the meeting sheet's pictures.
        RecordingDetailsSheet sheet(stage.sheetDependencies(),
                                    stage.recording(QStringLiteral("dictation"), 0, dictation));
        sheet.resize(300, 560);
        sheet.show();
        QTest::qWait(30);
        shoot("recording-details-sheet", "dictation", sheet);

        // Starts as a copy, so the device, models and times are those of the dictation. Only the
        // mode and the prompt are replaced, and the template, attendees and calendar event are
        // added.
        RecordingMetadata meeting = dictation;
        meeting.modeName = QStringLiteral("Notes");
        meeting.templateName = QStringLiteral("Stand-up");
        // One attendee's name contains a comma, so a sheet that split names at commas would show
        // too many people.
        meeting.attendees = QStringList{QStringLiteral("Doe, Ana"), QStringLiteral("Ben Ortiz"), QStringLiteral("Cy")};
        meeting.calendarEventID = QStringLiteral("event-1");
        meeting.calendarEventTitle = QStringLiteral("Weekly planning");
        // Six lines of text, long enough for the collapsed and the expanded prompt to look
        // different.
        meeting.prompt = QStringLiteral("Summarise the meeting: decisions, owners and dates.\n").repeated(6);
        RecordingDetailsSheet meetingSheet(stage.sheetDependencies(),
                                           stage.recording(QStringLiteral("meeting"), 0, meeting));
        meetingSheet.resize(300, 700);
        meetingSheet.show();
        QTest::qWait(30);
        shoot("recording-details-sheet", "meeting-prompt-collapsed", meetingSheet);
        meetingSheet.setShowFullPrompt(true);
        QTest::qWait(30);
        shoot("recording-details-sheet", "meeting-prompt-expanded", meetingSheet);

        sheet.openReportForm();
        // Has to come before submit(), so that the failed upload shows in the form without an
        // alert opening over the run.
        sheet.reportForm()->setShowsAlerts(false);
        sheet.reportForm()->setMessage(QStringLiteral("The last sentence is missing from the transcript."));
        QTest::qWait(30);
        shoot("report-issue-form", "editing", sheet);
        sheet.reportForm()->submit();
        // Kept short so the picture is taken while the request is still under way. A longer wait
        // could already show the outcome.
        QTest::qWait(10);
        shoot("report-issue-form", "uploading", sheet);
        // Ends on any state other than uploading, or after the 20 seconds. The picture's name does
        // not check that the upload failed.
        waitUntilTrue([&] { return sheet.reportForm()->state() != ReportIssueForm::State::uploading; });
        shoot("report-issue-form", "failed", sheet);
    }
}

} // namespace velm::gallery
