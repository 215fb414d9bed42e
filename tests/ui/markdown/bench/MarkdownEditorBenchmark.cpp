// Times the embeddable Markdown editor on the offscreen platform with a
// 5,000-line note: one keystroke from the key event to the painted frame
// (edit gate, edit, parse, restyle, paint), and a document switch between
// two 5,000-line notes. Run by hand or through scripts/bench.

#include "support/BenchFigure.h"
#include "support/GuiThreadWatchdog.h"
#include "ui/markdown/MarkdownEditorCoordinator.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownTextEdit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QTextCursor>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace Qt::StringLiterals;

using namespace velm;

namespace {

QString note(int lines, const QString& flavour)
{
    const QString pieces[] = {
        QStringLiteral("Meeting notes about the *roadmap* and **pricing** with [a link](https://x.y).\n"),
        QStringLiteral("\n"),
        QStringLiteral("- [ ] follow up with `team` on ==budget== www.example.com\n"),
        QStringLiteral("1. first point here\n"),
        QStringLiteral("> a quoted remark ~~struck~~\n"),
        QStringLiteral("## Section heading [[Note|node-1]]\n"),
        QStringLiteral("- a bullet with @Ann and ") + flavour + u'\n',
    };
    QString text;
    int count = 0;
    for (int i = 0; count < lines; ++i) {
        if (i % 97 == 0) {
            text += QStringLiteral("```js\nconst a = 1;\n```\n");
            count += 3;
        } else {
            text += pieces[i % 7];
            ++count;
        }
    }
    return text;
}

// The main thread's processor time in milliseconds: on a busy machine the
// wall-clock figures carry other programs' time, this does not.
double threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

/// Notes that once froze the editor: enormous lines, heavy inline markup,
/// deep nesting and many blocks.
struct HostileNote {
    const char* name;
    QString text;
    /// With a wiki-link resolver of the owner's: styled on the GUI thread, in slices.
    bool ownServices = false;
};

std::vector<HostileNote> hostileNotes()
{
    std::vector<HostileNote> notes;
    notes.push_back({"unbroken-line-30KB", QString(30'000, u'x')});
    notes.push_back({"unbroken-line-100KB", QString(100'000, u'x')});
    notes.push_back({"unbroken-line-1MB", QString(1'000'000, u'x')});
    notes.push_back({"emphasis-650KB", QStringLiteral("_a __b _c ").repeated(65'000)});
    notes.push_back({"words-5MB", QStringLiteral("words ").repeated(5'000'000 / 6)});
    notes.push_back({"links-1MB", QStringLiteral("[x](https://example.org) ").repeated(1'000'000 / 25)});
    notes.push_back({"links-100KB", QStringLiteral("[x](https://example.org) ").repeated(100'000 / 25)});
    QString list;
    for (int depth = 0; depth < 3000; ++depth)
        list += QString(depth * 2, u' ') + QStringLiteral("- level\n");
    notes.push_back({"nested-list-3000", list});
    QString quotes;
    for (int depth = 1; depth <= 2000; ++depth)
        quotes += QString(depth, u'>') + QStringLiteral(" quoted\n");
    notes.push_back({"growing-quotes-2000", quotes});
    notes.push_back(
        {"unclosed-fence-100k-lines", QStringLiteral("```\n") + QStringLiteral("code line\n").repeated(100'000)});
    notes.push_back({"headings-50k", QStringLiteral("# Heading\n").repeated(50'000)});
    notes.push_back({"nested-quotes-line-4KB", QStringLiteral("> ").repeated(2'000) + QStringLiteral("deep")});
    notes.push_back({"nested-quotes-line-40KB", QStringLiteral("> ").repeated(20'000) + QStringLiteral("deep")});
    QString shallowList;
    for (int depth = 0; depth < 1000; ++depth)
        shallowList += QString(depth, u' ') + QStringLiteral("- level\n");
    notes.push_back({"nested-list-1000", shallowList});
    notes.push_back({"tasks-20k", QStringLiteral("- [ ] a task\n").repeated(20'000)});
    notes.push_back({"headings-50k-own-services", QStringLiteral("# Heading\n").repeated(50'000), true});
    // Unclosed brackets before short links: the wiki links are looked for in one pass.
    notes.push_back({"brackets-25k", QString(25'000, u'[') + QStringLiteral("](y)").repeated(6'000), true});
    notes.push_back({"brackets-250k", QString(250'000, u'[') + QStringLiteral("](y)").repeated(6'000), true});
    notes.push_back({"tasks-20k-own-services", QStringLiteral("- [ ] a task\n").repeated(20'000), true});
    return notes;
}

/// Events until a large note's document is prepared, styled and laid out (it
/// is prepared off the GUI thread, styled in slices when it must be, and
/// laid out in steps).
void waitUntilReady(const MarkdownEditorWidget& widget)
{
    QElapsedTimer waited;
    waited.start();
    const MarkdownEditorCoordinator& c = widget.coordinator();
    while ((c.isPreparingDocument() || c.isStylingInSlices() || c.isLayingOut()) && waited.elapsed() < 120'000) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
}

/// One key typed into the text edit, as a user would.
void typeKey(MarkdownTextEdit& edit, int i)
{
    const QChar c = QChar(u'a' + i % 26);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A + i % 26, Qt::NoModifier, QString(c));
    QApplication::sendEvent(&edit, &press);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void benchTypingAndSwitching(const MarkdownEditorInputs& a, const MarkdownEditorInputs& b);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));

    MarkdownEditorInputs a;
    a.text = note(5000, u"alpha"_s);
    a.documentId = u"a"_s;
    a.fontName = u"DejaVu Sans"_s;
    a.fontSize = 13;
    a.keptDocumentLayouts = 3;
    a.configuration.mention.colorsByName.insert(u"Ann"_s, velmomarkdown::ThemeColor::fixed(Qt::darkCyan));
    MarkdownEditorInputs b = a;
    b.text = note(5000, u"beta"_s);
    b.documentId = u"b"_s;

    // With an argument, only the hostile notes whose names hold it.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (only.isEmpty()) {
        benchTypingAndSwitching(a, b);
    }
    // Opening each hostile note: the longest the GUI thread did not answer.
    for (const HostileNote& hostile : hostileNotes()) {
        if (!only.isEmpty() && !QString::fromLatin1(hostile.name).contains(only))
            continue;
        MarkdownEditorInputs inputs = a;
        inputs.text = hostile.text;
        inputs.documentId = QString::fromLatin1(hostile.name);
        if (hostile.ownServices) {
            inputs.configuration.services.wikiLinks = std::make_shared<velmomarkdown::NoOpWikiLinkResolver>();
        }
        test::GuiThreadWatchdog watchdog;
        QElapsedTimer opening;
        opening.start();
        double openStall = 0;
        double keyStall = 0;
        {
            MarkdownEditorWidget hostileWidget(inputs);
            hostileWidget.resize(800, 1000);
            hostileWidget.show();
            QApplication::processEvents();
            hostileWidget.grab();
            waitUntilReady(hostileWidget);
            std::printf("%s: ready in %.1f ms\n", hostile.name, opening.nsecsElapsed() / 1e6);
            // Scrolled to the end and back, as a reader would.
            hostileWidget.textEdit().moveCursor(QTextCursor::End);
            QApplication::processEvents();
            hostileWidget.grab();
            hostileWidget.textEdit().moveCursor(QTextCursor::Start);
            QApplication::processEvents();
            openStall = double(watchdog.worstStall().count());
            // Then the first key typed at the start.
            watchdog.reset();
            hostileWidget.textEdit().setFocus();
            typeKey(hostileWidget.textEdit(), 0);
            QApplication::processEvents();
            hostileWidget.grab();
            keyStall = double(watchdog.worstStall().count());
            watchdog.reset();
        }
        QApplication::processEvents();
        watchdog.stop();
        std::printf("%s: opened and closed in %.1f ms (closing stalled %lld ms)\n", hostile.name,
                    opening.nsecsElapsed() / 1e6, static_cast<long long>(watchdog.worstStall().count()));
        bench::benchBelow((std::string("markdown-editor-open-stall-") + hostile.name).c_str(), openStall, "ms", 100);
        bench::benchBelow((std::string("markdown-editor-first-key-stall-") + hostile.name).c_str(), keyStall, "ms",
                          100);
    }

    return 0;
}

namespace {

void benchTypingAndSwitching(const MarkdownEditorInputs& a0, const MarkdownEditorInputs& b0)
{
    MarkdownEditorInputs a = a0;
    MarkdownEditorInputs b = b0;
    QElapsedTimer timer;
    timer.start();
    MarkdownEditorWidget widget(a);
    widget.resize(800, 1000);
    widget.show();
    QApplication::processEvents();
    widget.grab();
    std::printf("first display of a 5,000-line note: %.1f ms\n", timer.nsecsElapsed() / 1e6);
    waitUntilReady(widget);
    std::printf("  ready for typing after %.1f ms\n", timer.nsecsElapsed() / 1e6);

    MarkdownTextEdit& edit = widget.textEdit();
    edit.setFocus();
    // Type in the middle of the note, where the caret's paragraph is on screen.
    QTextCursor cursor(edit.document());
    cursor.setPosition(int(a.text.size() / 2));
    edit.setTextCursor(cursor);
    widget.ensureVisible(0, edit.cursorRect().center().y() + edit.y());
    std::vector<double> keystrokes;
    std::vector<double> edits;
    std::vector<double> processor;
    int restyledBlocks = 0;
    for (int i = 0; i < 60; ++i) {
        const double cpuStart = threadMilliseconds();
        timer.restart();
        typeKey(edit, i);
        edits.push_back(timer.nsecsElapsed() / 1e6);
        // The frame: Qt paints the dirty region when it handles the update request.
        QApplication::processEvents();
        keystrokes.push_back(timer.nsecsElapsed() / 1e6);
        processor.push_back(threadMilliseconds() - cpuStart);
        restyledBlocks = std::max(restyledBlocks, widget.coordinator().lastRestyledBlocks());
    }
    std::printf("keystroke, median of %zu: %.2f ms (at most %d paragraphs restyled)\n", keystrokes.size(),
                median(keystrokes), restyledBlocks);
    std::printf("  of which the edit and its passes: %.2f ms, the frame: %.2f ms\n", median(edits),
                median(keystrokes) - median(edits));
    std::printf("  main-thread processor time per keystroke, median: %.2f ms\n", median(processor));
    bench::benchBelow("markdown-editor-keystroke-5000-lines", median(keystrokes), "ms", 8);

    std::vector<double> switches;
    std::vector<double> switchProcessor;
    for (int i = 0; i < 10; ++i) {
        const double cpuStart = threadMilliseconds();
        timer.restart();
        widget.applyInputs(i % 2 == 0 ? b : a);
        QApplication::processEvents();
        switches.push_back(timer.nsecsElapsed() / 1e6);
        switchProcessor.push_back(threadMilliseconds() - cpuStart);
        // A note seen for the first time is prepared off the GUI thread.
        waitUntilReady(widget);
        // The owner's next pass echoes the stored text back.
        (i % 2 == 0 ? b : a).text = widget.inputs().text;
    }
    std::printf("document switch, median of %zu: %.2f ms (main-thread processor time %.2f ms)\n", switches.size(),
                median(switches), median(switchProcessor));
    bench::benchBelow("markdown-editor-document-switch-5000-lines", median(switches), "ms", 50);
}

} // namespace
