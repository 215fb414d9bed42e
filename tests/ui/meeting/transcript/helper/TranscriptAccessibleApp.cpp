// The transcript list alone in a window, for reading it as a screen reader
// does over the accessibility bus. It takes commands on standard input, one
// per line, and answers each with "ok" once done:
//   live <n>     a recording meeting with blocks 1 … n
//   add          one more block at the live end
//   grow <k>     k more words on the last block, handed in one by one
//                without returning to the event loop (one frame)
//   review       the meeting ended and plays from its first block
//   play <i>     the playhead moves into block i (counted from 1)
//   search <q>   the search field holds q
//   ended        the meeting ended in the window that recorded it
//   menu <i>     the block menu of block i opens, as the menu key opens it
//   key <name>   one key ("Down", "Return"), where the keyboard goes
//   type <text>  the text's characters, where the keyboard goes
// A rename the view asks for is applied to the blocks, as the meeting's
// model republishes it.
#include "TranscriptFixtures.h"

#include "ui/meeting/transcript/TranscriptView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

using velm::MeetingPhase;
using velm::TranscriptViewInput;

namespace {

velm::MeetingTranscriptSegment numberedBlock(qint64 id)
{
    velm::MeetingTranscriptSegment block = velm::testing::block(
        id, 5.0 * double(id - 1), QStringLiteral("Block %1 opens with a few words").arg(id), id % 2);
    block.speaker.mint = 100 + id % 2; // the separation's voice, as live
    return block;
}

/// A key as the window system hands it on: an open popup takes the
/// keyboard before the focused widget.
void sendKey(int key, const QString& text)
{
    QWidget* target =
        QApplication::activePopupWidget() ? QApplication::activePopupWidget() : QApplication::focusWidget();
    if (!target)
        return;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    velm::TranscriptView view;
    view.setWindowTitle(QStringLiteral("Transcript"));
    view.resize(420, 600);
    view.show();

    TranscriptViewInput input;
    QObject::connect(&view, &velm::TranscriptView::renameRequested, [&](qint64 index, const QString& name) {
        for (velm::MeetingTranscriptSegment& segment : input.segments)
            if (segment.speaker.index == index)
                segment.speaker.name = name;
        view.setInput(input);
    });
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        if (!fgets(buffer, sizeof buffer, stdin)) {
            app.quit();
            return;
        }
        const QString line = QString::fromUtf8(buffer).trimmed();
        const QString command = line.section(QLatin1Char(' '), 0, 0);
        const int argument = line.section(QLatin1Char(' '), 1, 1).toInt();
        if (command == QLatin1String("live")) {
            input = {};
            input.phase = MeetingPhase::recording;
            input.isLive = true;
            for (int id = 1; id <= argument; ++id)
                input.segments.push_back(numberedBlock(id));
        } else if (command == QLatin1String("add")) {
            input.segments.push_back(numberedBlock(qint64(input.segments.size()) + 1));
        } else if (command == QLatin1String("grow") && !input.segments.empty()) {
            for (int i = 0; i < argument; ++i) {
                input.segments.back().text += QStringLiteral(" word%1").arg(i + 1);
                input.revealedSegments = int(input.segments.size());
                input.duration = input.segments.back().start + 5;
                view.setInput(input);
            }
        } else if (command == QLatin1String("review")) {
            input.phase = MeetingPhase::review;
            input.isLive = false;
            input.isPlaying = true;
            input.playhead = 1;
        } else if (command == QLatin1String("play")) {
            input.playhead = 5.0 * (argument - 1) + 1;
        } else if (command == QLatin1String("search")) {
            input.searchOpen = true;
            input.searchText = line.section(QLatin1Char(' '), 1);
        } else if (command == QLatin1String("ended")) {
            input.phase = MeetingPhase::review;
            input.isLive = true;
            input.isPlaying = false;
        } else if (command == QLatin1String("menu")) {
            // The menu runs a loop of its own: answered from within it.
            view.setInput(input);
            QTimer::singleShot(0, &view, [&view, id = qint64(argument)] {
                QTimer::singleShot(0, [] {
                    fputs(QApplication::activePopupWidget() ? "ok\n" : "no menu\n", stdout);
                    fflush(stdout);
                });
                const QPoint at = view.viewport()->mapTo(&view, view.rowRect(id).center());
                QContextMenuEvent event(QContextMenuEvent::Keyboard, at, view.mapToGlobal(at));
                QApplication::sendEvent(&view, &event);
            });
            return;
        } else if (command == QLatin1String("key")) {
            const QString name = line.section(QLatin1Char(' '), 1);
            sendKey(name == QLatin1String("Return") ? Qt::Key_Return : Qt::Key_Down,
                    name == QLatin1String("Return") ? QStringLiteral("\r") : QString());
            fputs("ok\n", stdout);
            fflush(stdout);
            return;
        } else if (command == QLatin1String("type")) {
            for (const QChar c : line.section(QLatin1Char(' '), 1))
                sendKey(Qt::Key(QChar(c).toUpper().unicode()), QString(c));
            fputs("ok\n", stdout);
            fflush(stdout);
            return;
        }
        input.revealedSegments = int(input.segments.size());
        input.duration = input.segments.empty() ? 0 : input.segments.back().start + 5;
        view.setInput(input);
        fputs("ok\n", stdout);
        fflush(stdout);
    });
    fputs("ready\n", stdout);
    fflush(stdout);
    return app.exec();
}
