// The meeting window's notes panes in the gallery.
#include "MeetingNotesGallery.h"

#include "AuroraGallery.h"

#include "../ui/meeting/notes/MeetingDetailsServices.h"
#include "database/DatabaseManager.h"
#include "database/RecordingRepository.h"
#include "history/HistoryManager.h"
#include "history/RecordingMetadataWriter.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/meeting/MeetingViewModel.h"
#include "ui/meeting/notes/AppendedTextFade.h"
#include "ui/meeting/notes/MeetingNotesEditor.h"
#include "ui/meeting/notes/MeetingPrivateNotesPane.h"
#include "ui/meeting/notes/MeetingSplitView.h"
#include "ui/meeting/notes/MeetingSummaryPane.h"
#include "ui/meeting/notes/MeetingTitleField.h"

#include "velmomarkdown/MarkdownEditorBus.h"

#include <QCoreApplication>
#include <QDir>
#include <QLayout>
#include <QTemporaryDir>
#include <QTimeZone>

namespace velm::gallery {

namespace {

// Real Qt timers with a clock that reads 0 on each call, so a model built on it never sees time
// pass and a time it works out from this clock comes out the same in each run.
MeetingTiming notesStillTiming()
{
    return {DelayScheduler::qtTimers(), [] { return 0.0; }};
}

// Copies the model's session, changes three fields and hands the copy back in a single setSession
// call. The session's other fields keep their values, and the model never holds the new name
// beside the old body. Both panes' shots use it after the pane is built, so they also depend on
// the pane following its model.
void fill(MeetingViewModel& model, const QString& name, const QString& body, const QString& notes)
{
    auto session = model.session();
    session.name = name;
    session.summaryBody = body;
    session.privateNotes = notes;
    model.setSession(session);
}

// Bold text and a list, so the private notes are drawn with inline and block styles and not as one
// plain paragraph.
const QString kNotes = QStringLiteral("Ask about the **launch date**\n\n- budget for Q3\n- hiring plan");
// Serves twice: as the body of the "ready" summary and as the llmResult of the saved meeting. Its
// task list mixes ticked and open boxes, so both marks appear in one shot.
const QString kSummary = QStringLiteral(
    "## Decisions\n\n- Launch moves to *June 4*\n- Budget stays as planned\n\n## Tasks\n\n"
    "- [x] Send the draft to legal\n- [ ] Book the venue\n- [x] Share the slides");

/// A saved meeting in a temporary history, for the split layout's shots.
struct SavedMeetingStage {
    // Declared first because the database and the history take paths inside it. Members are
    // destroyed in reverse order, so the objects using those files are gone before the directory
    // is removed.
    QTemporaryDir folder;
    DatabaseManager database{QDir(folder.path()).filePath("db/velmorandine.sqlite")};
    NotificationCenter center;
    RecordingRepository repository{database, &center};
    RecordingMetadataWriter writer;
    HistoryManager history{repository, center, writer, QDir(folder.path()).filePath("recordings")};
    test::MeetingDetailsServices details{history};

    // The database is opened in the constructor's body, after the repository and the history have
    // been built on it, and so before a caller can ask either for anything.
    SavedMeetingStage() { database.open(); }

    // Writes a recording folder and reads it back, so the views get a Recording loaded from disk
    // and not one filled in by hand. The path is fixed: a second call on the same stage would
    // write to the same folder, which is why the callers make a new stage for a new view.
    Recording meeting()
    {
        RecordingMetadata metadata;
        metadata.datetime = formatRecordingDate(QDateTime(QDate(2024, 5, 1), QTime(9, 0), QTimeZone::utc()));
        metadata.kind = RecordingKind::meeting;
        // In milliseconds: 754000 is 12 minutes 34 seconds.
        metadata.duration = 754000;
        metadata.title = QStringLiteral("Weekly planning");
        metadata.llmResult = kSummary;
        // The speaker numbers must match those in the speakers list below: 0 is Ann, who has the
        // first and third lines, and 1 is Bob, who has the second.
        metadata.segments = {
            {.text = "Shall we start with the launch date?", .start = 0, .end = 4, .speaker = 0},
            {.text = "Legal needs the draft first, so June works.", .start = 5, .end = 9, .speaker = 1},
            {.text = "Then June 4 it is.", .start = 10, .end = 12, .speaker = 0}};
        metadata.speakers = {{.name = "Ann", .number = 0}, {.name = "Bob", .number = 1}};
        // The folder's name is the date above as Unix time in seconds: 09:00 UTC on that day is
        // 1714554000. Change the two together.
        const QString path = QDir(folder.path()).filePath(QStringLiteral("recordings/1714554000"));
        // The order matters: the folder has to exist, then the metadata is written into it, and
        // only then is the Recording built, since fromFolder gets nothing but the path.
        QDir().mkpath(path);
        writer.write(path, metadata);
        return Recording::fromFolder(path);
    }
};

} // namespace

// Five blocks: private notes, summary, title, split layout and the split layout with the glow. The
// colour scheme enters only through the palette set on the widgets. The bus and the palette are
// shared, while a new model and view are made for each shot, so no lock, text or clock value
// carries over to the next one.
void shootMeetingNotes(const Shooter& shoot, ColorScheme scheme)
{
    velmomarkdown::LocalCommandBus bus;
    const QPalette palette = paletteFor(scheme);
    {
        const struct {
            const char* name;
            bool locked;
            bool pulse;
        } states[] = {{"open", false, false}, {"locked", true, false}, {"flash-peak", true, true}};
        for (const auto& state : states) {
            MeetingViewModel model(true, false, notesStillTiming());
            // The pane's own clock, apart from the model's stopped one. The lambda holds a
            // reference to it, so it is declared before the pane and outlives it, and assigning to
            // it moves the pane's time without waiting.
            double now = 0;
            MeetingPrivateNotesLayout layout;
            layout.columnWidth = 420;
            layout.reduceMotion = true;
            MeetingPrivateNotesPane pane(model, bus, layout, nullptr, [&now] { return now; });
            pane.setPalette(palette);
            pane.resize(500, 360);
            fill(model, QStringLiteral("Weekly planning"), {}, kNotes);
            model.setLocked(state.locked);
            if (state.pulse) {
                // The pulse is set while the clock still reads 0, and the clock then moves to
                // 0.12, which puts the drawing 0.12 into the flash. Moved the other way round, the
                // pulse would arrive at 0.12 with no time elapsed.
                model.setLockPulse(1);
                now = 0.12;
            }
            // Shown, so that the editor is fitted to the pane's visible
            // height before the shot (a hidden pane defers its resize).
            pane.show();
            QCoreApplication::processEvents();
            shoot(QStringLiteral("meeting-private-notes"), QLatin1String(state.name), pane);
            pane.hide();
        }
    }
    {
        // The streaming body is the exact beginning of kSummary, so that shot is an earlier moment
        // of the "ready" one. Only "ready" is unlocked.
        const struct {
            const char* name;
            QString body;
            bool locked;
            bool streaming;
        } states[] = {{"placeholder", {}, true, false},
                      {"streaming", QStringLiteral("## Decisions\n\n- Launch moves to *June 4*"), true, true},
                      {"ready", kSummary, false, false}};
        for (const auto& state : states) {
            MeetingViewModel model(false, false, notesStillTiming());
            double now = 0;
            MeetingSummaryPane pane(model, bus, 420, true, nullptr, [&now] { return now; });
            pane.setPalette(palette);
            pane.resize(500, 520);
            // Lock and streaming flag go in before the text, so that the pane already counts as
            // streaming when the body arrives and can treat it as appended text.
            model.setLocked(state.locked);
            model.setIsStreamingSummary(state.streaming);
            fill(model, QStringLiteral("Weekly planning"), state.body, state.streaming ? QString() : kNotes);
            if (state.streaming) {
                // The first lines have landed and faded in; more are to come.
                QCoreApplication::processEvents();
                // The first event pass lets the text land while the clock reads 0. With the clock
                // at 1, a tick by hand takes the fade to that moment without a running timer, and
                // the second pass delivers the updates it caused.
                now = 1;
                pane.summaryEditor().appendedTextFade().tick();
                QCoreApplication::processEvents();
            }
            // Unlike the private notes pane, this one is never shown here, so its pending layout
            // is applied by hand before the shot.
            pane.layout()->activate();
            shoot(QStringLiteral("meeting-summary"), QLatin1String(state.name), pane);
        }
    }
    {
        // The title at rest: one line, and a long one cut to three lines.
        const struct {
            const char* name;
            QString text;
        } titles[] = {{"one-line", QStringLiteral("Weekly planning")},
                      {"three-lines", QStringLiteral("Quarterly planning with the launch team, legal, the venue "
                                                     "agency and everyone who asked to join late, about the June "
                                                     "date, the budget, the hiring plan and the slides")}};
        for (const auto& title : titles) {
            QWidget frame;
            frame.setPalette(palette);
            auto* column = new QVBoxLayout(&frame);
            column->setContentsMargins(16, 16, 16, 16);
            // Made without a parent; addWidget gives it to the frame, which deletes it along with
            // the layout at the end of the pass.
            auto* field = new MeetingTitleField;
            MeetingTitleInputs inputs;
            inputs.text = title.text;
            inputs.placeholder = QStringLiteral("Meeting title");
            inputs.identity = QStringLiteral("live");
            field->applyInputs(inputs);
            column->addWidget(field);
            column->addStretch(1);
            // The margins take 16 on each side, so a frame 420 wide leaves 420 - 32 = 388 for the
            // field. Its height is asked for at that width and the 32 of top and bottom margin
            // added: a field 30 high would give a frame of 62. Change the margins, the 388 and the
            // 32 together.
            frame.resize(420, field->heightForWidth(388) + 32);
            frame.layout()->activate();
            shoot(QStringLiteral("meeting-title"), QLatin1String(title.name), frame);
        }
    }
    {
        // The split layout of a reviewed meeting with its information open:
        // inline from 721 points, in the side sheet below.
        for (const int width : {721, 720}) {
            // Declared before the model and the view, since the model keeps pointers into it and
            // the view takes its details. It is therefore destroyed after both.
            SavedMeetingStage stage;
            MeetingViewModel model(false, false, notesStillTiming(),
                                   MeetingViewModelServices{&stage.history, &stage.center, nullptr});
            model.loadReviewRecording(stage.meeting());
            // Set after the recording is loaded, so these values have the last word over whatever
            // the load puts into the model.
            model.setContentMode(MeetingContentMode::summary);
            model.setSummaryStatus(SummaryStatus::ready);
            model.setLocked(false);
            model.setShowSpeakers(true);
            model.setTranscriptPanelTab(TranscriptPanelTab::info);
            MeetingSplitOptions options;
            options.reduceMotion = true;
            MeetingSplitView view(model, bus, stage.details.dependencies(), options);
            view.setPalette(palette);
            view.resize(width, 560);
            view.show();
            QCoreApplication::processEvents();
            shoot(QStringLiteral("meeting-split"), QStringLiteral("%1-info").arg(width), view);
            view.hide();
        }
    }
    {
        // A reviewed meeting while its notes are written: the glow over the
        // body, frozen 2.5 s in (the live one draws on its own clock).
        SavedMeetingStage stage;
        MeetingViewModel model(false, false, notesStillTiming(),
                               MeetingViewModelServices{&stage.history, &stage.center, nullptr});
        model.loadReviewRecording(stage.meeting());
        model.setContentMode(MeetingContentMode::summary);
        model.setSummaryStatus(SummaryStatus::processing);
        model.setShowAurora(true);
        MeetingSplitOptions options;
        options.reduceMotion = true;
        MeetingSplitView view(model, bus, stage.details.dependencies(), options);
        // Put in before the view is shown and events run, so that the drawn glow can be the frozen
        // one. A glow on a running clock would give a different picture each time.
        view.setGlowFactory([](QWidget* parent) { return makeFixedProcessingGlow(parent, 2.5); });
        view.setPalette(palette);
        view.resize(732, 560);
        view.show();
        QCoreApplication::processEvents();
        shoot(QStringLiteral("meeting-split"), QStringLiteral("review-glow"), view);
        view.hide();
    }
}

} // namespace velm::gallery
