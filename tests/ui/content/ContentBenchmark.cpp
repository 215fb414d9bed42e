// Timings of the Markdown converter and the rich text view, run by hand:
//   velm_content_benchmark   the converter against the cmark-gfm tool, and
//                            the rich text view
#include "ui/content/HTMLConverter.h"
#include "ui/content/RichTextView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include "../../support/BenchFigure.h"
#include "../../support/ProcessMemory.h"
#include <cstdio>
#include <memory>
#include <vector>

using namespace velm;

namespace {

// Adds whole blocks until the UTF-8 size reaches `bytes`, so the result may run over by less than
// one block. It always ends on a blank line, which lets copies be joined without one running into
// the next.
QString agentMessage(int bytes)
{
    const QString block = QStringLiteral(
        "## Step\n\nI changed `parseConfig()` so that **empty** files are accepted; see "
        "https://example.com/issues/12 for the report.\n\n- first item with *emphasis*\n- second item\n"
        "  - nested item\n\n| file | lines |\n|---|---|\n| config.cpp | 120 |\n\n```cpp\nint parse(const "
        "std::string& text) {\n    return text.empty() ? 0 : 1;\n}\n```\n\n> A quoted remark.\n\n");
    QString text;
    while (text.toUtf8().size() < bytes)
        text += block;
    return text;
}

// Keeps the fastest run, in milliseconds: other work on the machine can only add time, so the
// minimum lies closest to the cost itself. `runs` must be at least 1, or the starting value of
// 1e18 is returned.
double bestOf(int runs, const std::function<void()>& work)
{
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

// The time covers starting the process, its work and collecting its output. The named extensions
// are switched on so that the tool handles tables and the like as the converter does.
double toolMilliseconds(const QString& tool, const QString& file)
{
    return bestOf(7, [&] {
        QProcess process;
        process.start(tool, {QStringLiteral("-e"), QStringLiteral("table"), QStringLiteral("-e"),
                             QStringLiteral("strikethrough"), QStringLiteral("-e"), QStringLiteral("tasklist"), file});
        // -1 waits without a limit; the default of 30 seconds could cut a slow run short.
        process.waitForFinished(-1);
        process.readAllStandardOutput();
    });
}

void benchmarkConverter()
{
    const QString message = agentMessage(20 * 1024);
    const HTMLConverter converter{true};
    // An untimed first call, so that one-time set-up stays out of the figure.
    converter.convert(message);
    const double ours = bestOf(50, [&] { converter.convert(message); });
    std::printf("converter: 20 KB message in %.3f ms (budget 2 ms)\n", ours);
    // Recorded before the tool is looked up, so this figure exists on machines without cmark-gfm
    // too.
    velm::bench::benchAtMost("markdown-20kb-message", ours, "ms", 2);

    const QString tool = QStandardPaths::findExecutable(QStringLiteral("cmark-gfm"));
    if (tool.isEmpty()) {
        std::printf("cmark-gfm tool not installed: no comparison\n");
        return;
    }
    // The tool's own start-up is measured on an empty file and taken off;
    // a file of 50 messages makes the rendering itself stand out.
    QTemporaryDir dir;
    const int copies = 50;
    const QString empty = dir.filePath(QStringLiteral("empty.md"));
    const QString large = dir.filePath(QStringLiteral("large.md"));
    {
        // The inner scopes close both files, and so write out their buffers, before the tool reads
        // them.
        QFile file(empty);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(empty));
    }
    {
        QFile file(large);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(file.fileName()));
        file.write(message.repeated(copies).toUtf8());
    }
    const double startup = toolMilliseconds(tool, empty);
    const double whole = toolMilliseconds(tool, large);
    // With a start-up of 2 ms and 52 ms for the large file, a message costs (52 - 2) / 50 = 1 ms.
    // The lower bound keeps the divisor of the ratio below positive when noise makes the empty
    // file look as slow as the large one.
    const double toolPerMessage = std::max(0.001, (whole - startup) / copies);
    const QString big = message.repeated(copies);
    // The same 50 messages in one call, divided by 50, so both sides of the ratio are per message.
    const double oursLarge = bestOf(5, [&] { converter.convert(big); }) / copies;
    std::printf("cmark-gfm tool: %.3f ms per 20 KB (start-up %.2f ms taken off)\n", toolPerMessage, startup);
    std::printf("converter on the same 1 MB file: %.3f ms per 20 KB; ratio %.2f (budget 1.5)\n", oursLarge,
                oursLarge / toolPerMessage);
    velm::bench::benchAtMost("markdown-1mb-ratio-to-cmark-gfm", oursLarge / toolPerMessage, "ratio", 1.5);
}

using Memory = velm::bench::ProcessMemory;

/// This process and every process below it.
Memory printMemory(const char* label)
{
    QList<qint64> pids{QCoreApplication::applicationPid()};
    // The list grows while it is walked: children of pids[i] are appended and later searched for
    // children of their own, until no new ones turn up. It goes by index because appending may
    // move the elements.
    for (int i = 0; i < pids.size(); ++i) {
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool ok = false;
            const qint64 pid = entry.toLongLong(&ok);
            // Skips the entries of /proc that are not processes, and processes already counted.
            if (!ok || pids.contains(pid))
                continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            // A process can end between the listing and this open; it is then left out.
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = stat.readAll();
            // The command name stands in parentheses and may itself contain spaces or brackets, so
            // the split starts after the last ')'. From "1234 (my tool) S 1200 ..." it gives "S"
            // and "1200", and the parent's pid is fields[1].
            const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && fields[1].toLongLong() == pids[i])
                pids << pid;
        }
    }
    Memory all{0, 0, 0, 0};
    for (qint64 pid : pids) {
        const Memory one = velm::bench::processMemory(long(pid));
        // Resident memory counts shared pages once per process, so its sum overstates the total;
        // the proportional figure divides shared pages among their users and can be added up.
        all = {all.rssKb + one.rssKb, all.pssKb + one.pssKb, all.privateKb + one.privateKb,
               all.privateDirtyKb + one.privateDirtyKb};
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
        const QByteArray arguments = command.open(QIODevice::ReadOnly) ? command.readAll() : QByteArray();
        // The arguments in cmdline are separated by NUL bytes. For "--type=renderer" the label
        // becomes "renderer": 7 is the length of "--type=", and the text runs up to the next NUL.
        const qsizetype type = arguments.indexOf("--type=");
        std::printf("  %s: %s\n",
                    type < 0 ? "this process"
                             : arguments.mid(type + 7, arguments.indexOf('\0', type) - type - 7).constData(),
                    velm::bench::describeMemory(one).c_str());
    }
    std::printf("%s: %lld processes, %s\n", label, static_cast<long long>(pids.size()),
                velm::bench::describeMemory(all).c_str());
    return all;
}

/// Runs the event loop as the application does (waiting in the loop, woken
/// by each event) until `condition` holds or `timeoutMs` passes.
bool runUntil(const std::function<bool()>& condition, int timeoutMs)
{
    // A condition that already holds returns without entering the loop, so such a wait adds
    // nothing to a measured time.
    if (condition())
        return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    // The condition is polled every millisecond, so a time measured around this call can be about
    // that much too long.
    check.start(1);
    // Having the loop as its context cancels this timer when the loop is destroyed, so an early
    // finish leaves no late call to a dead object.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    // Asked once more, so the result tells whether the condition holds now, not what ended the
    // loop.
    return condition();
}

/// Runs the event loop for `milliseconds`.
void runFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

/// Lets the memory settle after the first content before it is measured.
void settle()
{
    runFor(1500);
}

/// The agent message's view without the web engine: first content, the
/// memory one view holds, a streamed update of the longest message the
/// chat surface shows, and the converter on a table of 10,000 columns.
void benchmarkRichTextView()
{
    // Row 0 is the header, row 1 the delimiter line and the other 20 the body. HTMLConverterTest
    // shows that a table this wide is kept as text, so the timing is of that path and not of a
    // table being built.
    QString wide;
    for (int row = 0; row < 22; ++row) {
        QStringList cells;
        for (int column = 0; column < 10'000; ++column)
            cells << (row == 1 ? QStringLiteral("-") : QStringLiteral("c%1").arg(column % 100));
        wide += QStringLiteral("|") + cells.join(u'|') + QStringLiteral("|\n");
    }
    const double tableMs = bestOf(3, [&] { HTMLConverter{true}.convert(wide); });
    std::printf("converter: table of 10,000 columns x 20 rows (%lld KB) in %.1f ms (budget 100 ms)\n",
                static_cast<long long>(wide.size() / 1024), tableMs);
    velm::bench::benchAtMost("markdown-10000-column-table", tableMs, "ms", 100);

    HtmlViewOptions options;
    options.bodyPaddingHorizontal = 16;
    options.bodyPaddingVertical = 16;
    options.trimOuterBlockMargins = true;
    options.topScrollFade = true;
    const QString body = HTMLConverter{true}.convert(agentMessage(4 * 1024));
    // Qt's text machinery (fonts, layout) is warmed by a first view; the
    // figures are of the view a message makes.
    {
        // This view is gone at the end of the scope, before the idle memory is read, so the idle
        // figure holds what the warm-up left behind but not the view itself.
        RichTextView warm(options);
        warm.resize(560, 400);
        warm.show();
        HtmlViewState state;
        state.body = body;
        warm.setState(state);
        (void)runUntil([&] { return warm.contentHeight() > 0; }, 10000);
    }
    settle();
    const Memory idle = printMemory("rich text: before the view");
    QElapsedTimer timer;
    // Started before the constructor, so the figure takes in building, showing and laying out the
    // view, not just the update of its content.
    timer.start();
    auto view = std::make_unique<RichTextView>(options);
    view->resize(560, 400);
    view->show();
    // Connected after show() and before setState(): an earlier height change is not taken for the
    // content's, and one emitted inside setState() itself is not missed.
    QSignalSpy heights(view.get(), &RichTextView::contentHeightChanged);
    HtmlViewState state;
    state.body = body;
    view->setState(state);
    (void)runUntil([&] { return heights.size() > 0; }, 10000);
    const double firstMs = timer.nsecsElapsed() / 1e6;
    std::printf("rich text view: new view to first content's height: %.1f ms (budget 50 ms)\n", firstMs);
    velm::bench::benchAtMost("rich-text-view-first-content", firstMs, "ms", 50);
    settle();
    // `view` is still alive here and has to be, since the difference from `idle` is the memory
    // that it holds.
    const Memory one = printMemory("rich text: one message view");
    std::printf("rich text view over idle: %s (budget 10 MB private)\n",
                velm::bench::describeMemory(one.over(idle)).c_str());
    velm::bench::benchMemory("rich-text-view-over-idle", one.over(idle), 10);

    // A streamed update of a message at the chat surface's limit.
    QString words;
    while (words.size() < 20'000)
        words += QStringLiteral("streamed words of an agent ");
    double worst = 0;
    for (int run = 0; run < 5; ++run) {
        // The lengths run from 20,000 down to 19,996, so each body differs from the last and the
        // view cannot treat the update as unchanged. The conversion happens before the timer
        // starts and is not counted.
        state.body = HTMLConverter{true}.convert(words.left(20'000 - run));
        QElapsedTimer update;
        update.start();
        view->setState(state);
        // Inside the timed part, so that layout work posted to the event loop is counted along
        // with the direct call.
        QCoreApplication::processEvents();
        // The worst of the five and not the best, unlike bestOf(): a reader sees each streamed
        // update, so the slowest has to meet the budget.
        worst = std::max(worst, update.nsecsElapsed() / 1e6);
    }
    std::printf("rich text view: 20,000-character update laid out: worst %.1f ms (budget 100 ms)\n", worst);
    velm::bench::benchAtMost("rich-text-view-20000-character-update", worst, "ms", 100);
}

} // namespace

int main(int argc, char** argv)
{
    // Has to exist before any widget, timer or event loop in the benchmarks.
    QApplication app(argc, argv);
    benchmarkConverter();
    benchmarkRichTextView();
    return 0;
}
