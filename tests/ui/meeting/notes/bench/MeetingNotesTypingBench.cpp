// Typing into the private notes of a reviewed meeting while its notes stream
// in beside them: one keystroke from the key event to the painted frame of
// the whole meeting body (the summary's reveal ticks run between keystrokes
// and are timed apart). Then a switch between two 5,000-line notes in one
// notes editor, as when another meeting opens in the window, from the new
// inputs to the painted frame. Run by hand or through scripts/bench:
//   QT_QPA_PLATFORM=offscreen build/tests/ui/meeting/notes/bench/velm_meeting_notes_typing_bench
#include "support/BenchFigure.h"

#include "../../../kit/ManualScheduler.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownTextEdit.h"
#include "ui/meeting/MeetingViewModel.h"
#include "ui/meeting/notes/MeetingNotesEditor.h"
#include "ui/meeting/notes/MeetingSplitView.h"
#include "ui/meeting/notes/MeetingSummaryPane.h"

#include "velmomarkdown/MarkdownEditorBus.h"

#include <QApplication>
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

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));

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
    session.duration = 1200;
    for (int i = 0; i < 120; ++i)
        session.privateNotes += QStringLiteral("- note line %1 about the meeting\n").arg(i);
    model.setSession(session);
    model.setPhase(MeetingPhase::review);
    model.setContentMode(MeetingContentMode::summary);
    model.setSummaryStatus(SummaryStatus::ready);
    model.setLocked(false);
    model.setShowSpeakers(true);
    model.setIsStreamingSummary(true);

    velmomarkdown::LocalCommandBus bus;
    MeetingSplitView view(model, bus);
    view.resize(1000, 720);
    view.show();
    QApplication::processEvents();
    MeetingSummaryPane* pane = view.summaryPane();
    if (!pane) {
        std::fprintf(stderr, "no summary pane\n");
        return 1;
    }
    MarkdownTextEdit& edit = pane->privateNotesEditor().editor().textEdit();
    edit.setFocus();
    QTextCursor cursor(edit.document());
    cursor.movePosition(QTextCursor::End);
    edit.setTextCursor(cursor);
    QApplication::processEvents();

    QElapsedTimer timer;
    std::vector<double> keystrokes;
    std::vector<double> ticks;
    for (int i = 0; i < 80; ++i) {
        // The model writes one more line for every keystroke, so the reveal
        // never runs dry.
        model.streamSummary(streamedNotes(i + 1));
        // Three reveal ticks (1/30 s apart) for each keystroke (about ten a second).
        timer.start();
        for (int t = 0; t < 3; ++t)
            model.advanceSummaryReveal();
        QApplication::processEvents();
        ticks.push_back(timer.nsecsElapsed() / 1e6 / 3);

        const QChar c = QChar(u'a' + i % 26);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + i % 26, Qt::NoModifier, QString(c));
        timer.restart();
        QApplication::sendEvent(&edit, &press);
        // The frame: Qt paints the dirty region when it handles the update request.
        QApplication::processEvents();
        keystrokes.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("summary streamed in: %lld of %lld characters, private notes %lld characters\n",
                static_cast<long long>(model.session().summaryBody.size()),
                static_cast<long long>(streamedNotes(80).size()),
                static_cast<long long>(model.session().privateNotes.size()));
    std::printf("keystroke while the summary streams in, median of %zu: %.2f ms (90th percentile %.2f ms)\n",
                keystrokes.size(), median(keystrokes), percentile(keystrokes, 0.9));
    std::printf("one reveal tick with its frame: %.2f ms median\n", median(ticks));
    bench::benchBelow("meeting-notes-keystroke-while-streaming", median(keystrokes), "ms", 8);
    bench::benchFigure("meeting-notes-keystroke-while-streaming-p90", percentile(keystrokes, 0.9), "ms");
    bench::benchFigure("meeting-summary-reveal-tick", median(ticks), "ms");

    // Two long notes shown in turn by one notes editor, in a scrolling pane.
    MeetingNotesEditorInputs a;
    a.text = longNotes(5000, QStringLiteral("alpha"));
    a.documentId = QStringLiteral("meeting-private-notes-A");
    a.fontSize = 13;
    MeetingNotesEditorInputs b = a;
    b.text = longNotes(5000, QStringLiteral("beta"));
    b.documentId = QStringLiteral("meeting-private-notes-B");
    QScrollArea notesPane;
    notesPane.setWidgetResizable(true);
    auto* notes = new MeetingNotesEditor(a, bus);
    notesPane.setWidget(notes);
    notesPane.resize(700, 640);
    notesPane.show();
    QApplication::processEvents();
    notes->applyInputs(b); // both laid out once
    QApplication::processEvents();
    std::vector<double> switches;
    for (int i = 0; i < 10; ++i) {
        MeetingNotesEditorInputs& next = i % 2 == 0 ? a : b;
        timer.restart();
        notes->applyInputs(next);
        QApplication::processEvents();
        switches.push_back(timer.nsecsElapsed() / 1e6);
        // The owner's next pass echoes the stored text back.
        next.text = notes->inputs().text;
    }
    std::printf("switch between two 5,000-line notes, median of %zu: %.2f ms (slowest %.2f ms)\n", switches.size(),
                median(switches), percentile(switches, 1.0));
    bench::benchBelow("meeting-notes-document-switch-5000-lines", median(switches), "ms", 50);
    return 0;
}
