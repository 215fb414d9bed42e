// Typing into the private notes of a reviewed meeting while its notes stream
// in beside them: one keystroke from the key event to the painted frame of
// the whole meeting body (the summary's reveal ticks run between keystrokes
// and are timed apart). Then a switch between two 5,000-line notes in one
// notes editor, as when another meeting opens in the window, from the new
// inputs to the painted frame. Then big private notes, pasted while a
// meeting records and saved in a reviewed one: the longest the GUI thread
// did not answer while they open, take a key and close; and one private-notes
// keystroke beside a transcript of 1,000, 4,000 and 10,000 rows. With an
// argument, only the parts whose names hold it ("streaming", "switch",
// "big-notes", "rows"). Run by hand or through scripts/bench:
//   QT_QPA_PLATFORM=offscreen build/tests/ui/meeting/notes/bench/velm_meeting_notes_typing_bench
#include "support/BenchFigure.h"
#include "support/GuiThreadWatchdog.h"

#include "../../../kit/ManualScheduler.h"
#include "ui/markdown/MarkdownEditorCoordinator.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownTextEdit.h"
#include "ui/meeting/MeetingViewModel.h"
#include "ui/meeting/notes/MeetingNotesEditor.h"
#include "ui/meeting/notes/MeetingPrivateNotesPane.h"
#include "ui/meeting/notes/MeetingSplitView.h"
#include "ui/meeting/notes/MeetingSummaryPane.h"
#include "ui/meeting/window/MeetingWindowView.h"

#include "velmomarkdown/MarkdownEditorBus.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QScrollArea>
#include <QTextCursor>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace velm;

namespace {

// Takes a copy to sort, so the caller's samples keep their order. With an even count it gives the
// upper of the two middle values: 80 samples give index 40. No samples give 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

/// The notes as the language model has written them after `lines` lines.
QString streamedNotes(int lines)
{
    // Each line depends on its number alone, so the text for n lines is the start of the text for
    // n + 1 lines, as with notes that are still being written.
    QString text;
    for (int i = 0; i < lines; ++i) {
        if (i % 8 == 0)
            text += QStringLiteral("## Topic %1\n\n").arg(i / 8 + 1);
        text += i % 3 == 0 ? QStringLiteral("- [ ] Follow up on item %1 with **Ann** by Friday\n").arg(i)
                           : QStringLiteral("- Point %1: the launch moves to *June*, budget stays as planned\n").arg(i);
    }
    return text;
}

/// Meeting notes of `lines` lines, told apart by `flavour`.
QString longNotes(int lines, const QString& flavour)
{
    // Repeats a cycle of six lines: a heading, an open task, a finished one and three points, so
    // that different kinds of styling are mixed throughout.
    QString text;
    for (int i = 0; i < lines; ++i) {
        switch (i % 6) {
        case 0:
            text += QStringLiteral("## %1 topic %2\n").arg(flavour).arg(i / 6);
            break;
        case 1:
            text += QStringLiteral("- [ ] Follow up with **Ann** on the %1 budget\n").arg(flavour);
            break;
        case 2:
            text += QStringLiteral("- [x] ~~Send the %1 agenda~~ done\n").arg(flavour);
            break;
        default:
            text += QStringLiteral("- Point %1: the launch moves to *June* (%2)\n").arg(i).arg(flavour);
            break;
        }
    }
    return text;
}

/// A meeting of `rows` transcript rows whose private notes are `notes`.
MeetingSession sessionWith(const MeetingSession& base, int rows, const QString& notes)
{
    // Starts from the given session, so fields not set below keep the model's own values.
    MeetingSession session = base;
    session.name = QStringLiteral("Weekly planning");
    session.segments.clear();
    for (int i = 0; i < rows; ++i)
        session.segments.push_back({i,
                                    {i % 3, QStringLiteral("Speaker"), std::nullopt, i % 3},
                                    i * 4.0,
                                    QStringLiteral("Block %1 says a sentence of about a dozen words here.").arg(i),
                                    {}});
    // Rows start 4 seconds apart, so the meeting outlasts its last row: 300 rows give 1,260
    // seconds, with the last row starting at 1,196.
    session.duration = rows * 4.0 + 60;
    session.privateNotes = notes;
    session.summaryBody = QStringLiteral("## Summary\n- [ ] Follow up with **Ann**\n");
    return session;
}

// Runs the event loop until the editor has no preparing, styling or layout left. It gives up after
// 120 seconds without reporting it, so a stuck editor ends in a long run and not in a hang.
void waitUntilReady(const MarkdownEditorWidget& widget)
{
    QElapsedTimer waited;
    waited.start();
    const MarkdownEditorCoordinator& c = widget.coordinator();
    while ((c.isPreparingDocument() || c.isStylingInSlices() || c.isLayingOut()) && waited.elapsed() < 120'000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// Keeps the event loop running for this much real time. A plain sleep would block the timers and
// background results that are meant to arrive, and would itself count as a stall.
void settle(int milliseconds)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// Sends one letter, going round the alphabet: 0 gives "a", 27 gives "b". The press is handled
// before the call returns; the painting waits for the caller's next processEvents.
void typeKey(QWidget& edit, int i)
{
    const QChar c = QChar(u'a' + i % 26);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A + i % 26, Qt::NoModifier, QString(c));
    QApplication::sendEvent(&edit, &press);
}

/// The private notes of a recording meeting: `size` units of words pasted,
/// then 17 keys typed.
void benchPastedNotes(int size, const char* name)
{
    // The model's clock stands still here. The figures come from the watchdog, which measures the
    // GUI thread in real time.
    test::ManualScheduler clock;
    MeetingViewModel model(false, false, MeetingTiming{clock, [&clock] { return clock.now(); }});
    // Starts with 300 transcript rows and empty private notes, so the notes stored at the end come
    // from the paste and the keys alone.
    model.setSession(sessionWith(model.session(), 300, {}));
    model.setPhase(MeetingPhase::recording);
    model.setLocked(false);
    velmomarkdown::LocalCommandBus bus;
    MeetingSplitView view(model, bus);
    view.resize(1000, 720);
    view.show();
    QApplication::processEvents();
    MarkdownEditorWidget& widget = view.privateNotesPane()->notesEditor().editor();
    MarkdownTextEdit& edit = widget.textEdit();
    edit.setFocus();
    // "words " has six characters, so 600,000 gives 100,000 repeats; for 4,000,000 the division
    // rounds down and the text has 3,999,996 characters.
    const QString words = QStringLiteral("words ").repeated(size / 6);
    QApplication::clipboard()->setText(words);
    // Started after the window is up and the clipboard filled, so neither counts towards the
    // paste.
    test::GuiThreadWatchdog watchdog;
    // A key event and not a direct insert, so the paste takes the editor's own path for Ctrl+V.
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QString());
    QApplication::sendEvent(&edit, &paste);
    QApplication::processEvents();
    // Work that the paste leaves for later is part of its cost, so the stall is read after that
    // work is done.
    waitUntilReady(widget);
    const double pasteStall = double(watchdog.worstStall().count());
    // Forgets the paste, or its stall would show up again as the worst of the keys.
    watchdog.reset();
    for (int i = 0; i < 17; ++i) {
        typeKey(edit, i);
        QApplication::processEvents();
    }
    // Work put off by the last keys still counts as theirs.
    settle(200);
    const double keyStall = double(watchdog.worstStall().count());
    // The paste may leave out the trailing space; the typed keys all follow it.
    const QString& stored = model.session().privateNotes;
    // The 17 keys spell "a" to "q". With 600,000 characters pasted, at least 600,016 must be
    // stored: 17 more for the keys, one less for the trailing space.
    const bool kept = stored.endsWith(QStringLiteral("abcdefghijklmnopq")) && stored.size() >= words.size() + 16;
    std::printf("%s pasted while recording: paste stalled %.0f ms, 17 keys %.0f ms at worst%s\n", name, pasteStall,
                keyStall, kept ? "" : " (the notes lost text)");
    // The joined name is a temporary that lives until the end of the statement, so its pointer is
    // valid for the call.
    bench::benchBelow((std::string("private-notes-paste-stall-") + name).c_str(), pasteStall, "ms", 100);
    bench::benchBelow((std::string("private-notes-key-stall-pasted-") + name).c_str(), keyStall, "ms", 100);
}

/// A reviewed meeting whose private notes are `notes`: opened, one key, closed.
void benchSavedNotes(const QString& notes, const char* name)
{
    test::ManualScheduler clock;
    MeetingViewModel model(false, false, MeetingTiming{clock, [&clock] { return clock.now(); }});
    model.setSession(sessionWith(model.session(), 300, notes));
    model.setPhase(MeetingPhase::review);
    model.setContentMode(MeetingContentMode::summary);
    model.setSummaryStatus(SummaryStatus::ready);
    model.setLocked(false);
    velmomarkdown::LocalCommandBus bus;
    // Started before the view exists, so building it counts as part of opening.
    test::GuiThreadWatchdog watchdog;
    double openStall = 0;
    double keyStall = 0;
    {
        // The view lives in a scope of its own, inside the watchdog's lifetime, so that its
        // destruction can be timed.
        MeetingSplitView view(model, bus);
        view.resize(1000, 720);
        view.show();
        QApplication::processEvents();
        MarkdownEditorWidget& widget = view.summaryPane()->privateNotesEditor().editor();
        waitUntilReady(widget);
        settle(600); // the entrance
        openStall = double(watchdog.worstStall().count());
        // Reset between the parts, so each figure holds the worst stall of its own part.
        watchdog.reset();
        widget.textEdit().setFocus();
        typeKey(widget.textEdit(), 0);
        QApplication::processEvents();
        settle(100);
        keyStall = double(watchdog.worstStall().count());
        // The last reset before the scope ends; what follows is the view's destruction.
        watchdog.reset();
    }
    // Runs the events left over from closing, so that they count before the stall is read.
    QApplication::processEvents();
    const double closeStall = double(watchdog.worstStall().count());
    std::printf("%s saved in a reviewed meeting: open stalled %.0f ms, a key %.0f ms, closing %.0f ms\n", name,
                openStall, keyStall, closeStall);
    bench::benchBelow((std::string("private-notes-open-stall-") + name).c_str(), openStall, "ms", 100);
    bench::benchBelow((std::string("private-notes-key-stall-") + name).c_str(), keyStall, "ms", 100);
    bench::benchBelow((std::string("private-notes-close-stall-") + name).c_str(), closeStall, "ms", 100);
}

/// The share card opened over a reviewed meeting whose private notes are
/// `notes`: the window blurs and freezes what it covers.
void benchShareOver(const QString& notes, const char* name)
{
    test::ManualScheduler clock;
    MeetingViewModel model(false, false, MeetingTiming{clock, [&clock] { return clock.now(); }});
    model.setSession(sessionWith(model.session(), 300, notes));
    Recording recording;
    // The share draft below carries this same recording, so the draft and the reviewed meeting
    // agree.
    recording.id = QUuid::createUuid();
    recording.metadata = std::make_shared<RecordingMetadata>();
    model.setReviewRecording(recording);
    model.setPhase(MeetingPhase::review);
    model.setContentMode(MeetingContentMode::summary);
    model.setSummaryStatus(SummaryStatus::ready);
    model.setLocked(false);
    MeetingWindowView::Dependencies deps;
    deps.split.reduceMotion = true;
    // A plain small widget takes the card's place, so the figure is about the window's work
    // beneath it and not about drawing a card. It belongs to the parent it is given.
    deps.makeShareCard = [](QWidget* parent, MeetingViewModel&, std::function<void()>) {
        auto* card = new QWidget(parent);
        card->resize(320, 240);
        return card;
    };
    MeetingWindowView view(model, deps);
    view.resize(1100, 760);
    view.show();
    QApplication::processEvents();
    waitUntilReady(view.splitView().summaryPane()->privateNotesEditor().editor());
    // Lets the opening work run out, so that it does not count as a stall of the share card.
    settle(300);
    test::GuiThreadWatchdog watchdog;
    MeetingShareDraft draft;
    draft.recording = recording;
    draft.title = QStringLiteral("Weekly planning");
    // Setting the draft opens the card and clearing it below closes it; the stall covers both.
    model.setShareDraft(draft);
    QApplication::processEvents();
    // Paints the whole window at once, which brings the cost of the covered content into the
    // measured time.
    view.grab();
    settle(300);
    model.setShareDraft(std::nullopt);
    QApplication::processEvents();
    settle(300);
    const double stall = double(watchdog.worstStall().count());
    std::printf("share card over %s of private notes: longest stall %.0f ms\n", name, stall);
    bench::benchBelow((std::string("private-notes-share-stall-") + name).c_str(), stall, "ms", 100);
}

/// The median private-notes keystroke of a reviewed meeting of `rows` rows,
/// once its transcript has settled.
double notesKeystroke(int rows)
{
    test::ManualScheduler clock;
    MeetingViewModel model(false, false, MeetingTiming{clock, [&clock] { return clock.now(); }});
    QString notes;
    // Forty short lines in every run, so the transcript's row count is the one thing that differs
    // between the figures.
    for (int i = 0; i < 40; ++i)
        notes += QStringLiteral("- note line %1 about the meeting\n").arg(i);
    model.setSession(sessionWith(model.session(), rows, notes));
    model.setPhase(MeetingPhase::review);
    model.setContentMode(MeetingContentMode::summary);
    model.setSummaryStatus(SummaryStatus::ready);
    model.setLocked(false);
    model.setShowSpeakers(true);
    velmomarkdown::LocalCommandBus bus;
    MeetingSplitView view(model, bus);
    view.resize(1000, 720);
    view.show();
    QApplication::processEvents();
    MarkdownTextEdit& edit = view.summaryPane()->privateNotesEditor().editor().textEdit();
    edit.setFocus();
    // Typing goes on at the end of the notes, as for someone adding to them.
    QTextCursor cursor(edit.document());
    cursor.movePosition(QTextCursor::End);
    edit.setTextCursor(cursor);
    // The transcript measures its rows in the background after it shows.
    settle(rows / 2 + 1500);
    // The wait before this grows with the transcript: 2,000 ms for 1,000 rows, 3,500 ms for 4,000
    // and 6,500 ms for 10,000. Measuring rows would otherwise add to the keystrokes.
    std::vector<double> keystrokes;
    QElapsedTimer timer;
    for (int i = 0; i < 60; ++i) {
        // Times the key event together with the processEvents after it, so the repaint it causes
        // is included.
        timer.restart();
        typeKey(edit, i);
        QApplication::processEvents();
        keystrokes.push_back(timer.nsecsElapsed() / 1e6);
    }
    // The median keeps a single slow frame out of the figure.
    return median(keystrokes);
}

} // namespace

// Runs the parts picked by the argument in a fixed order. The big-notes and rows parts build their
// own models and views; streaming and switch come last and share the set-up below.
int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform when it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A named font at a fixed size keeps line heights and wrapping, and with them the layout work,
    // comparable between runs.
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));

    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // A part runs if its name contains the argument: "big" picks big-notes alone, "s" picks all
    // four, and no argument picks everything.
    const auto runs = [&only](const char* part) { return only.isEmpty() || QString::fromLatin1(part).contains(only); };
    if (runs("big-notes")) {
        benchPastedNotes(600'000, "600KB");
        benchPastedNotes(4'000'000, "4MB");
        // One million characters without a space, so there is no word boundary to break the line
        // at.
        benchSavedNotes(QString(1'000'000, u'x'), "line-1MB");
        // The same kind of text with spaces; 2,000,000 / 6 gives 333,333 words, or 1,999,998
        // characters.
        benchSavedNotes(QStringLiteral("words ").repeated(2'000'000 / 6), "words-2MB");
        benchSavedNotes(QStringLiteral("words ").repeated(5'000'000 / 6), "words-5MB");
        benchShareOver(QStringLiteral("words ").repeated(1'000'000 / 6), "words-1MB");
        benchShareOver(QStringLiteral("words ").repeated(5'000'000 / 6), "words-5MB");
    }
    if (runs("rows")) {
        const double at1000 = notesKeystroke(1000);
        const double at4000 = notesKeystroke(4000);
        const double at10000 = notesKeystroke(10000);
        std::printf("private-notes keystroke beside 1,000 / 4,000 / 10,000 rows: %.2f / %.2f / %.2f ms\n", at1000,
                    at4000, at10000);
        bench::benchAtMost("private-notes-keystroke-1000-rows", at1000, "ms", 5);
        bench::benchAtMost("private-notes-keystroke-4000-rows", at4000, "ms", 5);
        bench::benchAtMost("private-notes-keystroke-10000-rows", at10000, "ms", 5);
        // Compares the longest transcript with the shortest: 2 ms and 3 ms would give 1.5. The
        // limit of 2 for ten times the rows asks that a key hardly depends on them. A zero time
        // gives 0 and avoids the division.
        bench::benchAtMost("private-notes-keystroke-10000-over-1000-rows", at1000 > 0 ? at10000 / at1000 : 0, "x", 2);
    }
    // Choosing either name goes on into both remaining parts, since nothing below asks again.
    if (!runs("streaming") && !runs("switch"))
        return 0;

    test::ManualScheduler clock;
    MeetingViewModel model(false, false, MeetingTiming{clock, [&clock] { return clock.now(); }});
    MeetingSession session = model.session();
    session.name = QStringLiteral("Weekly planning");
    for (int i = 0; i < 300; ++i)
        session.segments.push_back({i,
                                    {i % 3, QStringLiteral("Speaker"), std::nullopt, i % 3},
                                    i * 4.0,
                                    QStringLiteral("Block %1 says a sentence of about a dozen words here.").arg(i),
                                    {}});
    // 300 rows of 4 seconds each.
    session.duration = 1200;
    for (int i = 0; i < 120; ++i)
        session.privateNotes += QStringLiteral("- note line %1 about the meeting\n").arg(i);
    model.setSession(session);
    model.setPhase(MeetingPhase::review);
    model.setContentMode(MeetingContentMode::summary);
    model.setSummaryStatus(SummaryStatus::ready);
    model.setLocked(false);
    model.setShowSpeakers(true);
    // Set before the view is built, so the summary is already in its streaming state when it is
    // first shown.
    model.setIsStreamingSummary(true);

    velmomarkdown::LocalCommandBus bus;
    MeetingSplitView view(model, bus);
    view.resize(1000, 720);
    view.show();
    QApplication::processEvents();
    MeetingSummaryPane* pane = view.summaryPane();
    // The pane is needed by both parts that follow, so its absence ends the run with an error
    // code.
    if (!pane) {
        std::fprintf(stderr, "no summary pane\n");
        return 1;
    }
    MarkdownTextEdit& edit = pane->privateNotesEditor().editor().textEdit();
    edit.setFocus();
    QTextCursor cursor(edit.document());
    cursor.movePosition(QTextCursor::End);
    edit.setTextCursor(cursor);
    // Paints the focus and cursor changes now, or the first sample would include them.
    QApplication::processEvents();

    QElapsedTimer timer;
    std::vector<double> keystrokes;
    std::vector<double> ticks;
    // Each round hands over the whole text so far, one line longer than before, then reveals some
    // of it and types one key into the other editor.
    for (int i = 0; i < 80; ++i) {
        // The model writes one more line for every keystroke, so the reveal
        // never runs dry.
        model.summary().streamSummary(streamedNotes(i + 1));
        // Three reveal ticks (1/30 s apart) for each keystroke (about ten a second).
        timer.start();
        for (int t = 0; t < 3; ++t)
            model.summary().advanceSummaryReveal();
        // One frame for the three ticks together, so the figure below is a third of three ticks
        // and their shared frame: 6 ms in all would be noted as 2 ms.
        QApplication::processEvents();
        ticks.push_back(timer.nsecsElapsed() / 1e6 / 3);

        const QChar c = QChar(u'a' + i % 26);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + i % 26, Qt::NoModifier, QString(c));
        // Restarted here, so the reveal work above is left out of the keystroke's time.
        timer.restart();
        QApplication::sendEvent(&edit, &press);
        // The frame: Qt paints the dirty region when it handles the update request.
        QApplication::processEvents();
        keystrokes.push_back(timer.nsecsElapsed() / 1e6);
    }
    // Shows how far the reveal got. A count below the full length means that there was still text
    // to reveal when the last key was typed.
    std::printf("summary streamed in: %lld of %lld characters, private notes %lld characters\n",
                static_cast<long long>(model.session().summaryBody.size()),
                static_cast<long long>(streamedNotes(80).size()),
                static_cast<long long>(model.session().privateNotes.size()));
    std::printf("keystroke while the summary streams in, median of %zu: %.2f ms (90th percentile %.2f ms)\n",
                keystrokes.size(), median(keystrokes), percentile(keystrokes, 0.9));
    std::printf("one reveal tick with its frame: %.2f ms median\n", median(ticks));
    bench::benchBelow("meeting-notes-keystroke-while-streaming", median(keystrokes), "ms", 8);
    // The 90th percentile and the tick are passed on without a limit; the median above has one.
    bench::benchFigure("meeting-notes-keystroke-while-streaming-p90", percentile(keystrokes, 0.9), "ms");
    bench::benchFigure("meeting-summary-reveal-tick", median(ticks), "ms");

    // Two long notes shown in turn by one notes editor, in a scrolling pane.
    MeetingNotesEditorInputs a;
    a.text = longNotes(5000, QStringLiteral("alpha"));
    a.documentId = QStringLiteral("meeting-private-notes-A");
    a.fontSize = 13;
    // A copy, so the two differ in text and document id alone; font and other inputs cause no
    // extra work in a switch.
    MeetingNotesEditorInputs b = a;
    b.text = longNotes(5000, QStringLiteral("beta"));
    b.documentId = QStringLiteral("meeting-private-notes-B");
    QScrollArea notesPane;
    // Lets the scroll area set the editor's width, so the notes wrap to the pane.
    notesPane.setWidgetResizable(true);
    // The scroll area takes ownership of the editor in the next step, so it is not deleted here.
    auto* notes = new MeetingNotesEditor(a, bus);
    notesPane.setWidget(notes);
    notesPane.resize(700, 640);
    notesPane.show();
    QApplication::processEvents();
    notes->applyInputs(b); // both laid out once
    QApplication::processEvents();
    std::vector<double> switches;
    for (int i = 0; i < 10; ++i) {
        // Starts with `a` because `b` was shown last; that way all ten rounds change the document.
        // It is a reference, so the text stored below is kept for that document's next turn.
        MeetingNotesEditorInputs& next = i % 2 == 0 ? a : b;
        // Covers handing over the inputs and the frame that follows, but not the copying of text
        // after it.
        timer.restart();
        notes->applyInputs(next);
        QApplication::processEvents();
        switches.push_back(timer.nsecsElapsed() / 1e6);
        // The owner's next pass echoes the stored text back.
        next.text = notes->inputs().text;
    }
    // A percentile of 1.0 is the slowest of the ten switches. It is printed for reading; the limit
    // below applies to the median.
    std::printf("switch between two 5,000-line notes, median of %zu: %.2f ms (slowest %.2f ms)\n", switches.size(),
                median(switches), percentile(switches, 1.0));
    bench::benchBelow("meeting-notes-document-switch-5000-lines", median(switches), "ms", 50);
    return 0;
}
