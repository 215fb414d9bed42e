// The Meetings page in the gallery, on a temporary history.
#include "MeetingsListGallery.h"

#include "database/DatabaseManager.h"
#include "database/RecordingRepository.h"
#include "history/HistoryManager.h"
#include "history/RecordingMetadata.h"
#include "history/RecordingMetadataWriter.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/kit/ExpandingSearchField.h"
#include "ui/kit/GlassIconButton.h"
#include "ui/meeting/list/MeetingCurrentCard.h"
#include "ui/meeting/list/MeetingLivePulse.h"
#include "ui/meeting/list/MeetingRow.h"
#include "ui/meeting/list/MeetingSetupSource.h"
#include "ui/meeting/list/MeetingSuggestionPopup.h"
#include "ui/meeting/list/MeetingsEmptyState.h"
#include "ui/meeting/list/MeetingsListBody.h"
#include "ui/meeting/list/MeetingsListController.h"
#include "ui/meeting/list/MeetingsListLiveSource.h"
#include "ui/meeting/list/MeetingsListView.h"
#include "ui/motion/MotionClock.h"
#include "util/NotificationCenter.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <memory>

namespace velm::gallery {

namespace {

/// A meeting being recorded, as the pictures show it.
class StillMeetingSource final : public MeetingsListLiveSource {
public:
    // Worked out from the flag on each call, so clearing recording before the page is built makes
    // it idle from its first question on.
    State state() const override { return recording ? State::recording : State::idle; }
    QDateTime recordingStartedAt() const override { return QDateTime(QDate(2024, 5, 2), QTime(9, 0)); }
    QString liveTitle() const override { return QStringLiteral("Weekly design review"); }
    // Gives the same segment whatever recording says; state() alone tells the page that no meeting
    // is running.
    std::optional<MeetingTranscriptSegment> latestSegment() override
    {
        MeetingTranscriptSegment segment;
        segment.speaker.index = 1;
        segment.speaker.name = QStringLiteral("Speaker 2");
        segment.text = QStringLiteral("So the plan is to ship the new onboarding on Friday, then look at the numbers "
                                      "together next week and decide whether the old flow can go for good.");
        return segment;
    }
    bool recording = true;
};

/// The meeting models chosen, or not.
class FixedMeetingSetup final : public MeetingSetupSource {
public:
    bool meetingModelsNeedSetup() const override { return needsSetup; }
    // Written by MeetingsWorld::page() before the view is built, so a value set elsewhere is lost
    // there.
    bool needsSetup = false;
};

// Drops each function it is handed, so work the page puts off through it never runs and cannot
// change a picture halfway. The page's delayed search is held too, which is why the highlighted
// picture sets the history's filters itself.
class HeldMeetingsDelays final : public DelayScheduler {
public:
    struct Item : Handle {
        void cancel() override {}
    };
    // The caller gets a handle that is not null and may be cancelled; there is nothing behind it
    // to stop.
    std::shared_ptr<Handle> schedule(double, std::function<void()>) override { return std::make_shared<Item>(); }
};

// Keeps the event loop running until the condition holds, for five seconds at the longest. Running
// out of time only warns: the caller goes on and its picture may show an unfinished state.
void waitForMeetings(const std::function<bool()>& condition)
{
    if (!QTest::qWaitFor(condition, 5000))
        qWarning("the meetings gallery waited in vain");
}

// Owns the stores and the sources that a page works on. The view from page() is handed references
// into this object, so the world has to outlive it: declare the world first and the page after it.
struct MeetingsWorld {
    MeetingsWorld(bool withMeetings)
    {
        // Opened even for an empty world, and ahead of the rows that saveRecording() adds below.
        database->open();
        if (!withMeetings)
            return;
        // Ages count back from the real time, so the dates change from run to run. At 01:30 the
        // meeting of 7200 seconds ago falls on 23:30 the day before.
        const QDateTime now = QDateTime::currentDateTime();
        const struct {
            // Null leaves the title unset. The notes and the transcript must not be null, only
            // empty, since the notes are dereferenced below.
            const char* title;
            qint64 secondsAgo;
            const char* notes;
            const char* transcript;
        } meetings[] = {
            {"Budget planning for the next quarter", 3600,
             "# Notes\nWe keep the budget flat and move two people to the "
             "mobile app.",
             ""},
            {nullptr, 7200, "", "Thanks everyone for joining, let's start with the roadmap."},
            {"Hiring loop debrief", 86400 + 600, "", "The candidate did well on the design exercise."},
        };
        int count = 0;
        for (const auto& meeting : meetings) {
            const QDateTime when = now.addSecs(-meeting.secondsAgo);
            // The name is the start in epoch seconds plus a running number, so two meetings of the
            // same age still get separate folders. With now at 1000000, the first is 1000000 -
            // 3600 + 1 = 996401.
            const QString folder = QDir(recordings).filePath(QString::number(when.toSecsSinceEpoch() + ++count));
            QDir().mkpath(folder);
            RecordingMetadata metadata;
            metadata.datetime = formatRecordingDate(when);
            if (meeting.title)
                metadata.title = QString::fromUtf8(meeting.title);
            // Empty notes leave llmResult as it was made, so a meeting without notes differs from
            // one whose notes are blank.
            if (*meeting.notes)
                metadata.llmResult = QString::fromUtf8(meeting.notes);
            metadata.result = QString::fromUtf8(meeting.transcript);
            metadata.rawResult = metadata.result;
            // Thirty minutes in milliseconds, 1800000.
            metadata.duration = 30 * 60 * 1000;
            metadata.kind = recordingKindFromText(RecordingKindText::meeting);
            writer.write(folder, metadata);
            // The row comes from the same metadata that was just written to the folder, and takes
            // the folder's last path part as its name, so disk and database agree.
            const auto row = metadata.makeTableRow(std::nullopt, QFileInfo(folder).fileName(), false);
            repository.saveRecording(row, {row.id, folder});
        }
    }
    // Returns a page that is already shown, loaded and past the card's entrance, so callers can
    // shoot at once.
    std::unique_ptr<MeetingsListView> page(ColorScheme scheme, bool needsSetup = false)
    {
        setup.needsSetup = needsSetup;
        MeetingsListPorts ports;
        ports.newRecording = [] {};
        ports.makeSettingsSheet = [](QWidget*, bool) { return new QWidget; };
        auto view = std::make_unique<MeetingsListView>(
            MeetingsListView::Dependencies{*history, bus, source, std::move(ports), nullptr, &delays, nullptr, &setup});
        view->setPalette(paletteFor(scheme));
        view->resize(640, 520);
        view->show();
        // Without this wait the picture could catch the list before its meetings are in.
        waitForMeetings([&] { return history->meetingRecordingsLoaded() && !history->isBusy(); });
        // The card's entrance has run.
        waitForMeetings([&] { return !view->currentCard() || !view->currentCard()->graphicsEffect(); });
        // Lets layout and paint events that the last change queued run before the caller shoots.
        QTest::qWait(60);
        return view;
    }

    // Members are built from here down and destroyed from the bottom up. The paths below need the
    // folder first, and the history and database are gone before the folder is deleted.
    QTemporaryDir folder;
    QString recordings = folder.filePath(QStringLiteral("recordings"));
    std::unique_ptr<DatabaseManager> database =
        std::make_unique<DatabaseManager>(folder.filePath(QStringLiteral("db/velmorandine.sqlite")));
    NotificationCenter bus;
    RecordingRepository repository{*database, nullptr};
    RecordingMetadataWriter writer;
    std::unique_ptr<HistoryManager> history = std::make_unique<HistoryManager>(repository, bus, writer, recordings);
    StillMeetingSource source;
    FixedMeetingSetup setup;
    HeldMeetingsDelays delays;
};

// Looks the rings up anew on each call, so it has to run again before a shot if the page may have
// made new ones.
void stillPulses(QWidget& page)
{
    // The ring at a third of its way out, the same in every picture.
    for (auto* ring : page.findChildren<MeetingLivePulseRing*>())
        ring->setProgressForPreview(0.35);
}

} // namespace

void shootMeetingsList(const Shooter& shoot, ColorScheme scheme)
{
    // The live card's border glow drifts with the motion clock: held still,
    // every picture shows the same light.
    setMotionClockForTesting([] { return 1000.0; });
    // Lets go of the held clock on every way out of the function, so what is drawn afterwards is
    // not frozen at 1000.
    const auto restoreClock = qScopeGuard([] { setMotionClockForTesting({}); });
    {
        // The block ends the page and then its world before the next world is made, so no search
        // text or hover carries over.
        MeetingsWorld world(true);
        auto page = world.page(scheme);
        stillPulses(*page);
        shoot(QStringLiteral("meetings-list"), QStringLiteral("live-card"), *page);
        if (MeetingCurrentCard* card = page->currentCard()) {
            card->setHoveredForPreview(true);
            stillPulses(*page);
            shoot(QStringLiteral("meetings-list"), QStringLiteral("live-card-hovered"), *page);
            // Taken back so that the row and popup pictures show the card at rest.
            card->setHoveredForPreview(false);
        }
        const QList<MeetingRow*> rows = page->body()->rows();
        if (!rows.isEmpty()) {
            rows.first()->setHoveredForPreview(true);
            stillPulses(*page);
            shoot(QStringLiteral("meetings-list"), QStringLiteral("row-hovered"), *page);
            rows.first()->setHoveredForPreview(false);
        }
        // The popup while a duration word is typed.
        page->searchField()->expand();
        page->searchField()->lineEdit()->setText(QStringLiteral("duration:"));
        page->suggestionPopup()->setHoveredForPreview(1);
        // A fixed wait, not a condition: the field and the popup get 400 ms to come in before the
        // rings are held again.
        QTest::qWait(400);
        stillPulses(*page);
        shoot(QStringLiteral("meetings-list"), QStringLiteral("suggestions"), *page);
    }
    {
        // Search matches marked: the search runs without the held wait.
        MeetingsWorld world(true);
        // Has to come before page(), which builds the view on this source.
        world.source.recording = false;
        auto page = world.page(scheme);
        page->searchField()->expand();
        page->searchField()->lineEdit()->setText(QStringLiteral("the"));
        // The same word as in the field, so the marks fit what is typed. Each of the three seeded
        // meetings has it in its title, notes or transcript.
        auto searching =
            world.history->setMeetingFilters({.kind = QStringLiteral("meeting"), .searchText = QStringLiteral("the")});
        waitForMeetings([&] { return searching.isReady() && !world.history->isBusy(); });
        // The search field springs open and the buttons beside it give it
        // room: the header is shot once "New recording" has its room back.
        // The caption has its width before the spring starts too, so the
        // field's own spring must have come to rest first.
        QLabel* caption = page->newRecordingButton()->caption();
        ExpandingSearchField* field = page->searchField();
        // One point of slack allows for rounding: with a target of 200, widths from 199 to 201
        // pass.
        const auto settled = [&] {
            return std::abs(field->width() - field->expandedWidth()) <= 1 &&
                   caption->width() >= caption->sizeHint().width();
        };
        waitForMeetings(settled);
        QTest::qWait(60);
        // Asked a second time because a spring can pass through its target and swing on; the first
        // yes may have come in mid-swing.
        waitForMeetings(settled);
        shoot(QStringLiteral("meetings-list"), QStringLiteral("rows-highlighted"), *page);
    }
    const struct {
        const char* state;
        // No value means that no search was made, which is not the same as a search that found
        // nothing.
        std::optional<QString> search;
        bool needsSetup;
    } empties[] = {
        {"no-meetings", std::nullopt, false},
        {"needs-setup", std::nullopt, true},
        {"no-results", QStringLiteral("quarterly budget"), false},
    };
    for (const auto& empty : empties) {
        QWidget host;
        host.setPalette(paletteFor(scheme));
        host.setAutoFillBackground(true);
        host.resize(560, 380);
        // The host owns the state and deletes it at the end of each pass.
        auto* state = new MeetingsEmptyState(empty.search, empty.needsSetup, {}, &host);
        state->setGeometry(0, 0, 560, 380);
        host.show();
        QTest::qWait(20);
        // Jumps to the end of the entrance, so the shot does not depend on how far 20 ms took it.
        state->finishEntrance();
        shoot(QStringLiteral("meetings-empty"), QString::fromLatin1(empty.state), host);
    }
}

} // namespace velm::gallery
