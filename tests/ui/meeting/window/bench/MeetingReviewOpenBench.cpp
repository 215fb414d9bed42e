// Opening a saved 60-minute meeting in the review window, timed from the
// call to the moment its transcript and notes are in the window's model
// (meta.json read off the main thread; the audio goes on in the background).
// The content views' first paint comes on top. Then meetings whose meta.json
// holds hostile lists and texts, opened in a review window with its content
// views: how long the GUI thread did not answer, and when the window showed
// the meeting. Run by hand:
//   QT_QPA_PLATFORM=offscreen build/tests/ui/meeting/velm_meeting_review_open_bench
#include "support/BenchFigure.h"
#include "support/GuiThreadWatchdog.h"

#include "database/DatabaseManager.h"
#include "database/RecordingRepository.h"
#include "history/HistoryManager.h"
#include "history/RecordingMetadata.h"
#include "history/RecordingMetadataWriter.h"
#include "ui/markdown/MarkdownEditorCoordinator.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownTextEdit.h"
#include "ui/meeting/MeetingViewModel.h"
#include "ui/meeting/notes/MeetingNotesEditor.h"
#include "ui/meeting/notes/MeetingPrivateNotesPane.h"
#include "ui/meeting/notes/MeetingSummaryPane.h"
#include "ui/meeting/window/MeetingReviewWindowController.h"
#include "ui/meeting/window/MeetingWindowSurface.h"
#include "ui/meeting/window/MeetingWindowView.h"
#include "util/FileUtilities.h"
#include "util/NotificationCenter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimeZone>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <vector>

using namespace velm;

namespace {

// A surface with an empty widget and a flag in place of a real window. Opening a meeting in it
// costs the loading and the model, without layout or painting of the meeting's views.
class BenchWindow final : public MeetingWindowSurface {
public:
    explicit BenchWindow(MeetingWindowDelegate& delegate) : m_delegate(delegate) {}
    QWidget* widget() override { return &m_widget; }
    void present() override { shown = true; }
    void activate() override { shown = true; }
    bool isShown() const override { return shown; }
    bool isKeyWindow() const override { return shown; }
    void miniaturize() override {}
    bool isMiniaturized() const override { return false; }
    void deminiaturize() override {}
    void closeDirectly() override
    {
        // The delegate hears of the close while isShown() still answers true. The flag is written
        // after the call, so the delegate must not destroy this surface from within it.
        m_delegate.windowWillClose();
        shown = false;
    }
    void clearFocus() override {}
    bool shown = false;

private:
    MeetingWindowDelegate& m_delegate;
    QWidget m_widget;
};

/// A review window with the meeting window's own content views.
class ContentBenchWindow final : public MeetingWindowSurface {
public:
    ContentBenchWindow(MeetingViewModel& model, MeetingWindowDelegate& delegate)
        : m_delegate(delegate), m_view(model, {})
    {
        // A fixed size gives each meeting the same width to lay out its text in, which keeps the
        // figures comparable.
        m_view.resize(1100, 760);
    }
    QWidget* widget() override { return &m_view; }
    void present() override { show(); }
    void activate() override { show(); }
    bool isShown() const override { return m_view.isVisible(); }
    // Visible counts as focused, so the bench does not depend on a window manager handing out the
    // focus.
    bool isKeyWindow() const override { return m_view.isVisible(); }
    void miniaturize() override {}
    bool isMiniaturized() const override { return false; }
    void deminiaturize() override {}
    void closeDirectly() override
    {
        m_delegate.windowWillClose();
        m_view.hide();
    }
    void clearFocus() override {}

private:
    void show() { m_view.show(); }

    MeetingWindowDelegate& m_delegate;
    // The view is built with the surface, so its construction falls into the time measured from
    // showReview on.
    MeetingWindowView m_view;
};

/// An hour of talk: a segment every 4 s with its word timings, three
/// speakers, and a page of notes.
RecordingMetadata hourLongMeeting()
{
    RecordingMetadata metadata;
    metadata.datetime = formatRecordingDate(QDateTime(QDate(2026, 5, 1), QTime(9, 0), QTimeZone::utc()));
    metadata.kind = RecordingKind::meeting;
    // The duration is in milliseconds while the segments below are in seconds. The last of the 900
    // segments starts at 899 * 4 = 3596 and ends at 3599.8, just within the hour.
    metadata.duration = 3600 * 1000;
    metadata.title = QStringLiteral("Quarterly planning");
    QString notes;
    for (int line = 0; line < 60; ++line)
        notes += QStringLiteral("- Point %1 about the budget, the road map and who follows up\n").arg(line);
    metadata.llmResult = notes;
    const QStringList words =
        QStringLiteral("we should look at the numbers for the next quarter before friday").split(' ');
    for (int i = 0; i < 900; ++i) {
        RecordingSegment segment;
        segment.start = float(i * 4);
        segment.end = float(i * 4 + 3.8);
        segment.speaker = i % 3;
        std::vector<RecordingWordTiming> timings;
        // Twelve words at steps of 0.3 s: the last starts 3.3 s into its segment and ends at 3.55
        // s, before the segment's own end at 3.8 s. The whole meeting carries 10,800 such timings.
        for (int w = 0; w < words.size(); ++w)
            timings.push_back({words[w], segment.start + 0.3f * float(w), segment.start + 0.3f * float(w) + 0.25f});
        segment.text = words.join(' ');
        segment.words = timings;
        metadata.segments.push_back(segment);
    }
    // The numbers match the i % 3 given to the segments, so each segment finds its speaker's name
    // here.
    metadata.speakers = {{.name = "Ann", .number = 0}, {.name = "Bob", .number = 1}, {.name = "Cleo", .number = 2}};
    return metadata;
}

// A meeting and the name it is reported under. The name also steers the run: the filter matches
// it, and its beginning decides whether a key is typed or a speaker renamed afterwards. Renaming a
// case can therefore change what is measured.
struct HostileMeeting {
    const char* name;
    RecordingMetadata metadata;
};

// All cases are built before the first one runs, so they are in memory together. The caller
// empties each one after writing it to disk.
std::vector<HostileMeeting> hostileMeetings()
{
    std::vector<HostileMeeting> cases;
    const auto withAttendees = [](int count) {
        RecordingMetadata m = hourLongMeeting();
        QStringList names;
        names.reserve(count);
        for (int i = 0; i < count; ++i)
            names << QStringLiteral("Attendee %1 <person%1@example.org>").arg(i);
        m.attendees = names;
        return m;
    };
    cases.push_back({"attendees-100k", withAttendees(100'000)});
    cases.push_back({"attendees-1M", withAttendees(1'000'000)});
    RecordingMetadata speakers = hourLongMeeting();
    // Starts at 3 because the meeting already has speakers 0 to 2, which makes 100,000 in all. The
    // added ones have names but no segments.
    for (int i = 3; i < 100'000; ++i)
        speakers.speakers.push_back({.name = QStringLiteral("Speaker name %1").arg(i), .number = i});
    cases.push_back({"speakers-100k", speakers});
    // Every one of them speaking: a segment each.
    const auto speaking = [](int count) {
        RecordingMetadata m = hourLongMeeting();
        // A copy, not a reference, because the list it comes from is cleared on the next line.
        const RecordingSegment one = m.segments.front();
        m.segments.clear();
        m.speakers.clear();
        m.segments.reserve(size_t(count));
        for (int i = 0; i < count; ++i) {
            RecordingSegment segment = one;
            segment.start = float(i);
            // A float still tells these times apart at the far end: for segment 999,999 the end is
            // rounded to 999,999.875, which lies after its start and before the next segment.
            segment.end = float(i) + 0.9f;
            // The word timings belong to the old text. Without them the case grows by its number
            // of segments and speakers alone.
            segment.words.reset();
            segment.text = QStringLiteral("Yes.");
            segment.speaker = i;
            m.segments.push_back(segment);
            m.speakers.push_back({.name = QStringLiteral("Speaker name %1").arg(i), .number = i});
        }
        m.duration = count * 1000LL;
        return m;
    };
    cases.push_back({"speakers-100k-speaking", speaking(100'000)});
    cases.push_back({"speakers-1M-speaking", speaking(1'000'000)});
    RecordingMetadata title = hourLongMeeting();
    // Five characters two million times, so ten million characters with a place to break a line
    // after each word. The two titles after it have no such place.
    title.title = QStringLiteral("word ").repeated(2'000'000);
    cases.push_back({"title-10MB-words", title});
    // The same meeting with another title. Each push stores a copy, so the earlier cases keep
    // theirs.
    title.title = QString(100'000, u'T');
    cases.push_back({"title-100KB", title});
    title.title = QString(1'000'000, u'T');
    cases.push_back({"title-1MB", title});
    for (const int brackets : {25'000, 100'000, 250'000}) {
        RecordingMetadata notes = hourLongMeeting();
        // The 6,000 link endings can close at most 6,000 of the opening brackets. Even the
        // smallest case leaves 19,000 of its 25,000 open, which a Markdown parser has to carry
        // along.
        notes.llmResult = QString(brackets, u'[') + QStringLiteral("](y)").repeated(6'000);
        cases.push_back({brackets == 25'000    ? "brackets-25k"
                         : brackets == 100'000 ? "brackets-100k"
                                               : "brackets-250k",
                         notes});
    }
    RecordingMetadata segments = hourLongMeeting();
    const RecordingSegment one = segments.segments.front();
    segments.segments.clear();
    // As many as the writer's indented meta.json keeps under the read limit.
    segments.segments.reserve(250'000);
    for (int i = 0; i < 250'000; ++i) {
        RecordingSegment segment = one;
        segment.start = float(i);
        segment.end = float(i) + 0.9f;
        segment.words.reset();
        segment.text = QStringLiteral("Yes.");
        segments.segments.push_back(segment);
    }
    segments.duration = 250'000 * 1000LL;
    cases.push_back({"segments-250k", segments});
    // The 750,000 added segments are copies of the hour's first one, with its word timings and its
    // start at 0. They follow segments with later times, so this list is also out of time order.
    segments.segments.resize(1'000'000, one);
    cases.push_back({"segments-1M", segments});
    // Gives back the million segments held here. The case has its own copy, and more large cases
    // are still to be built.
    segments = {};
    // Notes as pasted: one paragraph of words, many short lines, no space.
    const auto withNotes = [](bool summary, const QString& notes) {
        // A private case keeps the usual page of notes as its summary, so the meeting has both
        // kinds of notes. A summary case replaces that page.
        RecordingMetadata m = hourLongMeeting();
        (summary ? m.llmResult : m.privateNotes) = notes;
        return m;
    };
    const QString words = QStringLiteral("word ");
    // Each repeat is five characters, so 120,000 of them make 600,000, all in one paragraph. The
    // case made of lines has 22 characters in each, 227,000 times, which is just under five
    // million.
    cases.push_back({"notes-private-paragraph-600KB", withNotes(false, words.repeated(120'000))});
    cases.push_back({"notes-private-paragraph-1MB", withNotes(false, words.repeated(200'000))});
    cases.push_back({"notes-private-paragraph-5MB", withNotes(false, words.repeated(1'000'000))});
    cases.push_back(
        {"notes-private-lines-5MB", withNotes(false, QStringLiteral("a short line of notes\n").repeated(227'000))});
    cases.push_back({"notes-summary-paragraph-1MB", withNotes(true, words.repeated(200'000))});
    cases.push_back({"notes-summary-paragraph-5MB", withNotes(true, words.repeated(1'000'000))});
    // Without a space there is no word boundary to wrap at, so the layout has to break inside the
    // one long word.
    cases.push_back({"notes-summary-nospace-5MB", withNotes(true, QString(5'000'000, u'x'))});
    return cases;
}

/// One key typed at the start of the notes once they are shown: until the
/// editor holds it and has painted, then until meta.json holds it.
void benchFirstKey(QWidget& window, const QString& folder, const char* name, bool summary)
{
    // Typed where the window shows the notes: the private notes' own pane,
    // or their section under the summary.
    auto* summaryPane = window.findChild<MeetingSummaryPane*>();
    auto* notesPane = window.findChild<MeetingPrivateNotesPane*>();
    MarkdownEditorWidget* editor = nullptr;
    // The panes are tried by what the window shows. Private notes come from their own pane if it
    // is visible, otherwise from the section under the summary.
    if (summary && summaryPane)
        editor = &summaryPane->summaryEditor().editor();
    else if (!summary && notesPane && notesPane->isVisible())
        editor = &notesPane->notesEditor().editor();
    else if (!summary && summaryPane && summaryPane->isVisible())
        editor = &summaryPane->privateNotesEditor().editor();
    if (!editor) {
        std::printf("%s: no notes editor found\n", name);
        return;
    }
    MarkdownTextEdit& edit = editor->textEdit();
    QElapsedTimer ready;
    ready.start();
    const MarkdownEditorCoordinator& c = editor->coordinator();
    // A long document is prepared while the window is already up, and the editor may refuse input
    // until then. A key sent too early could be lost, so this waits up to a minute first.
    while ((c.isPreparingDocument() || edit.isReadOnly()) && ready.elapsed() < 60'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double readyAfter = double(ready.elapsed());
    std::printf("%s: notes editor %s, %d px wide\n", name, edit.isVisible() ? "visible" : "hidden",
                edit.viewport()->width());
    edit.setFocus();
    // The checks below look for the key as the first character, on the screen and in the file, so
    // the cursor has to stand at the very start.
    edit.moveCursor(QTextCursor::Start);
    // Started after the editor is ready, so that preparing the document does not count as a stall
    // while typing.
    test::GuiThreadWatchdog watchdog;
    QElapsedTimer timer;
    timer.start();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"));
    QApplication::sendEvent(&edit, &press);
    // If the key never arrives this gives up after a minute, and the time reported then misses its
    // limit by far.
    while (!edit.document()->firstBlock().text().startsWith(u'q') && timer.elapsed() < 60'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    // The window's picture: a notes editor as tall as its text is painted
    // only where the window shows it.
    window.grab();
    const double key = timer.nsecsElapsed() / 1e6;
    // Reading meta.json back below stops this thread: not the editor's doing.
    const long long typingStall = static_cast<long long>(watchdog.worstStall().count());
    // Reads the file itself, so the answer is what is really stored. A read that throws counts as
    // not saved yet and is tried again on the next poll.
    const auto saved = [&] {
        try {
            const RecordingMetadata stored = RecordingMetadataWriter::read(folder);
            // The same choice of field as when the case was built. Those texts start with w, a or
            // x, so a leading q can come from nothing but the typed key.
            const std::optional<QString>& notes = summary ? stored.llmResult : stored.privateNotes;
            return notes && notes->startsWith(u'q');
        } catch (const std::exception&) {
            return false;
        }
    };
    QElapsedTimer poll;
    // Each look parses the whole file on this thread, so there is a pause of 100 ms with events
    // running in between. The figure can be late by that pause and the reading time.
    while (!saved() && timer.elapsed() < 10'000) {
        poll.start();
        while (poll.elapsed() < 100)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    const double stored = saved() ? timer.nsecsElapsed() / 1e6 : -1;
    std::printf("%s: editable %.0f ms after showing, first key shown after %.1f ms, in meta.json after %.0f ms, "
                "stall while typing %lld ms\n",
                name, readyAfter, key, stored, typingStall);
    bench::benchAtMost((std::string("meeting-review-first-key-") + name).c_str(), key, "ms", 100);
    // A key that was never stored is marked with -1, which would pass as very fast. It is turned
    // into a huge number so that the limit is missed.
    bench::benchAtMost((std::string("meeting-review-key-saved-") + name).c_str(), stored < 0 ? 1e9 : stored, "ms",
                       2000);
}

/// The first speaker renamed once the window has settled: how long the GUI
/// thread is held, with the notes' mentions rewritten against every known name.
void benchRename(MeetingViewModel& model, const char* name)
{
    const auto& rows = model.session().segments;
    // Rows with a negative speaker index are passed over, and a meeting without a row to rename
    // gives no figure.
    const auto row = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.speaker.index >= 0; });
    if (row == rows.end())
        return;
    // Copied out of the row, because the rename makes the model load its segments anew and the
    // iterator may not survive that.
    const Speaker speaker = row->speaker;
    test::GuiThreadWatchdog watchdog;
    QElapsedTimer timer;
    timer.start();
    model.speakers().renameSpeaker(speaker, QStringLiteral("Renamed person"));
    // This is the part the caller waits for. The storing and reloading that follow are timed
    // separately below.
    const double renamed = timer.nsecsElapsed() / 1e6;
    // Until the rewritten meeting is shown again, and a while after.
    const auto reloaded = [&] {
        // Fetched from the model at each check, as the session's segments are replaced when the
        // meeting is loaded again.
        const auto& shown = model.session().segments;
        return std::any_of(shown.begin(), shown.end(), [&](const auto& r) {
            return r.speaker.index == speaker.index && r.speaker.name == QStringLiteral("Renamed person");
        });
    };
    while (!reloaded() && timer.elapsed() < 30'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    const double shownAfter = reloaded() ? timer.nsecsElapsed() / 1e6 : -1;
    QElapsedTimer settle;
    settle.start();
    // Half a second more under the watchdog, so work that starts after the new name is shown still
    // counts towards the longest stall.
    while (settle.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    const double stall = double(watchdog.worstStall().count());
    std::printf("%s: rename took %.1f ms, stored and shown after %.0f ms, longest stall %.0f ms\n", name, renamed,
                shownAfter, stall);
    bench::benchBelow((std::string("meeting-review-rename-stall-") + name).c_str(), stall, "ms", 100);
}

/// Opens each hostile meeting in a review window with its content views.
void benchHostileMeetings(HistoryManager& history, NotificationCenter& center, const QString& recordings,
                          const QString& only)
{
    int index = 0;
    for (HostileMeeting& hostile : hostileMeetings()) {
        // The pattern may match anywhere in the name, so "brackets" picks all three bracket cases.
        // An empty one picks every case.
        if (!only.isEmpty() && !QString::fromLatin1(hostile.name).contains(QRegularExpression(only)))
            continue;
        // The index moves on for cases that run, not for those skipped. Each gets a folder of its
        // own, apart from the one main() writes.
        const QString folder = QDir(recordings).filePath(QString::number(1777700000 + index++));
        QDir().mkpath(folder);
        // As a meeting synced from elsewhere comes: past what the writer
        // itself would write.
        writePrivateFileAtomically(QDir(folder).filePath(QLatin1String(RecordingMetadataWriter::kFileName)),
                                   hostile.metadata.toJson());
        // The meeting is on disk now, and the review has to read it from there. The name stays, as
        // the reports below need it.
        hostile.metadata = {};
        // Writing it took this thread's heap through hundreds of MB of JSON: given
        // back now, as a meeting synced in by another program would leave
        // it, so the window's own trims do not pay for the bench's garbage.
        malloc_trim(0);

        MeetingReviewWindowController::Dependencies deps{center};
        deps.loadMetadata = [&](Recording recording) {
            return history.loadFullMetadata(std::move(recording), HistoryManager::DisplaySegments::left);
        };
        deps.makeViewModel = [&] {
            return std::make_unique<MeetingViewModel>(false, false, MeetingTiming::system(),
                                                      MeetingViewModelServices{&history, &center});
        };
        // Set by makeWindow when the controller asks for its window, and null until then, hence
        // the checks below. The controller is declared later and so goes before the variables its
        // callbacks refer to.
        ContentBenchWindow* window = nullptr;
        deps.makeWindow = [&](MeetingViewModel& model, MeetingWindowDelegate& delegate) {
            auto made = std::make_unique<ContentBenchWindow>(model, delegate);
            window = made.get();
            return made;
        };
        MeetingReviewWindowController controller(deps);
        Recording entry = Recording::fromFolder(folder);
        // Empty metadata marked as not fully loaded, as a list entry would have it, so the content
        // has to come from meta.json.
        entry.metadata = std::make_shared<RecordingMetadata>();
        entry.fullMetadataLoaded = false;
        // Running before showReview() is called, so what that call does on this thread is counted
        // as well.
        test::GuiThreadWatchdog watchdog;
        QElapsedTimer timer;
        timer.start();
        controller.showReview(entry);
        const auto shown = [&] {
            // A visible window is not enough: the model must hold this very recording and have its
            // segments. Every case has at least one segment, so an empty list means still loading.
            const MeetingViewModel* model = controller.viewModel();
            return window && window->isShown() && model && model->reviewRecording() &&
                   model->reviewRecording()->id == entry.id && !model->session().segments.empty();
        };
        double windowShown = -1;
        while (!shown() && timer.elapsed() < 120'000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
            // Noted at the first turn of the loop that finds the window shown, so the figure
            // includes the whole of that turn.
            if (windowShown < 0 && window && window->isShown())
                windowShown = timer.nsecsElapsed() / 1e6;
        }
        QCoreApplication::processEvents();
        // Drawing the window into a picture forces the layout and painting to happen now, inside
        // the measured time.
        if (window)
            window->widget()->grab();
        const double opened = timer.nsecsElapsed() / 1e6;
        // What the window does in the background after showing counts too.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 1500)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        const double stall = double(watchdog.worstStall().count());
        std::printf("%s: window shown after %.1f ms, content after %.1f ms, longest stall %.0f ms\n", hostile.name,
                    windowShown, opened, stall);
        bench::benchAtMost((std::string("meeting-review-window-") + hostile.name).c_str(), windowShown, "ms", 300);
        bench::benchAtMost((std::string("meeting-review-open-") + hostile.name).c_str(), opened, "ms", 200);
        bench::benchBelow((std::string("meeting-review-stall-") + hostile.name).c_str(), stall, "ms", 100);
        // These follow after the figures for opening are taken, on the window that is still open.
        // Each starts a watchdog of its own, so their stalls are not mixed with the one above.
        if (window && QByteArray(hostile.name).startsWith("notes-"))
            benchFirstKey(*window->widget(), folder, hostile.name, QByteArray(hostile.name).contains("summary"));
        if (QByteArray(hostile.name).startsWith("speakers-") || QByteArray(hostile.name).startsWith("attendees-"))
            benchRename(*controller.viewModel(), hostile.name);
        // The window closes and the pending events run while the folder still exists. It is
        // removed last, so the disk does not fill up with the large files from case to case.
        if (window)
            window->closeDirectly();
        QCoreApplication::processEvents();
        QDir(folder).removeRecursively();
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Declared before the database and the history, so the directory is removed after both are
    // gone.
    QTemporaryDir dir;
    const QString recordings = dir.filePath(QStringLiteral("recordings"));
    const QString folder = QDir(recordings).filePath(QStringLiteral("1777626000"));
    QDir().mkpath(folder);
    DatabaseManager database(dir.filePath(QStringLiteral("db/velmorandine.sqlite")));
    if (!database.open()) {
        std::fprintf(stderr, "cannot open the database\n");
        return 1;
    }
    NotificationCenter center;
    RecordingRepository repository(database, &center);
    RecordingMetadataWriter writer;
    // Built on the repository, the centre and the writer, so it comes after them and is destroyed
    // before them.
    HistoryManager history(repository, center, writer, recordings);
    // Written once through the real writer. Each of the seven runs reads this same file again.
    writer.write(folder, hourLongMeeting());

    BenchWindow* window = nullptr;
    MeetingReviewWindowController::Dependencies deps{center};
    // As the application wires it: the review builds its own rows, the
    // history's selection keeps its own.
    deps.loadMetadata = [&](Recording recording) {
        return history.loadFullMetadata(std::move(recording), HistoryManager::DisplaySegments::left);
    };
    deps.makeViewModel = [&] {
        return std::make_unique<MeetingViewModel>(false, false, MeetingTiming::system(),
                                                  MeetingViewModelServices{&history, &center});
    };
    // The model is left unused because this window shows nothing, which keeps the views out of the
    // 60-minute figure.
    deps.makeWindow = [&](MeetingViewModel&, MeetingWindowDelegate& delegate) {
        auto made = std::make_unique<BenchWindow>(delegate);
        window = made.get();
        return made;
    };
    // With an argument, only the hostile meetings whose names match it (a regular expression).
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // A filtered run leaves out the seven timed openings and goes straight to the chosen meetings.
    if (!only.isEmpty()) {
        benchHostileMeetings(history, center, recordings, only);
        return 0;
    }
    // One controller serves all seven runs, with a fresh list entry each time. The first run can
    // be slower than the rest, which is why the median is judged and not the mean.
    MeetingReviewWindowController controller(deps);

    std::vector<double> times;
    for (int run = 0; run < 7; ++run) {
        // As the meetings list holds it: without its transcript.
        Recording entry = Recording::fromFolder(folder);
        entry.metadata = std::make_shared<RecordingMetadata>();
        entry.fullMetadataLoaded = false;
        QElapsedTimer timer;
        timer.start();
        controller.showReview(entry);
        const auto shown = [&] {
            const MeetingViewModel* model = controller.viewModel();
            return model && model->reviewRecording() && model->reviewRecording()->id == entry.id &&
                   !model->session().segments.empty();
        };
        while (!shown())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // Taken before the window closes, so closing is not part of the time.
        times.push_back(timer.nsecsElapsed() / 1e6);
        window->closeDirectly();
        QCoreApplication::processEvents();
    }
    std::sort(times.begin(), times.end());
    std::printf("opening a 60-minute meeting (%zu segments): best %.1f ms, median %.1f ms\n",
                controller.viewModel()->session().segments.size(), times.front(), times[times.size() / 2]);
    bench::benchAtMost("meeting-review-open-60min-median", times[times.size() / 2], "ms", 300);
    // An empty filter, so all the hostile meetings run.
    benchHostileMeetings(history, center, recordings, {});
    return 0;
}
