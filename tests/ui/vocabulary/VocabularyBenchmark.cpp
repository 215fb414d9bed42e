// Hand-run timings of the Vocabulary page against its budgets: loading
// settings.json with 50,000 words at launch (under 100 ms of main thread), a
// keystroke in the add field over 5,000 words and 5,000 replacements
// (re-filter and repaint, under 10 ms), and importing a CSV of 50,000 rows
// (under 1 s, the main thread never held for more than one 16 ms frame).
// Not part of CTest.

#include "modes/Mode.h"
#include "modes/SettingsManager.h"
#include "ui/dialogs/WarningState.h"
#include "ui/text/PlainInputField.h"
#include "ui/vocabulary/ImportNotice.h"
#include "ui/vocabulary/VocabularyImporter.h"
#include "ui/vocabulary/VocabularyView.h"
#include "util/AppFolders.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMetaEnum>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include "../../support/BenchFigure.h"

using namespace velm;

namespace {

void report(const char* what, double ms, double budget)
{
    std::printf("%-48s %9.2f ms  (budget %g ms) %s\n", what, ms, budget, ms <= budget ? "ok" : "OVER");
    // 1e9 stands for "no budget" in this program.
    if (budget >= 1e9)
        velm::bench::benchFigure(what, ms, "ms");
    else
        velm::bench::benchAtMost(what, ms, "ms", budget);
}

/// Processor time the calling thread has used, in milliseconds.
double threadCpuMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

/// Times every event the main thread dispatches, so that the benchmark can
/// name what held it longest.
class TimingApplication final : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (QThread::currentThread() != thread() || m_depth > 0)
            return QApplication::notify(receiver, event);
        ++m_depth;
        const double start = threadCpuMs();
        const int type = event->type();
        const QByteArray name = receiver->metaObject()->className();
        const bool result = QApplication::notify(receiver, event);
        const double spent = threadCpuMs() - start;
        --m_depth;
        if (spent > slowest) {
            slowest = spent;
            const char* key = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
            slowestWhat = name + " " + (key ? QByteArray(key) : QByteArray::number(type));
        }
        return result;
    }

    void resetSlowest()
    {
        slowest = 0;
        slowestWhat.clear();
    }

    double slowest = 0;
    QByteArray slowestWhat;

private:
    int m_depth = 0;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TimingApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QTemporaryDir temp;
    UserDefaults defaults(std::make_unique<InMemoryDefaultsBackend>());
    AppFolders folders(defaults, SystemFolders{temp.filePath("home"), temp.filePath("docs"), temp.filePath("data")});
    NotificationCenter bus;
    SettingsManager settings({bus, folders});
    WarningState warnings(nullptr);

    {
        // The launch: the store reads and decodes settings.json on the main
        // thread, repeats in the vocabulary removed.
        QStringList launchWords;
        for (int i = 0; i < 50000; ++i)
            launchWords.append(QStringLiteral("launchword%1").arg(i));
        settings.saveSettings(launchWords, {}, {}, {});
        double worst = 0;
        double total = 0;
        for (int round = 0; round < 5; ++round) {
            QElapsedTimer load;
            load.start();
            SettingsManager relaunched({bus, folders});
            const double ms = load.nsecsElapsed() / 1e6;
            if (relaunched.activeSettings().vocabulary.size() != 50000)
                std::printf("launch read %lld words\n", qlonglong(relaunched.activeSettings().vocabulary.size()));
            worst = std::max(worst, ms);
            total += ms;
        }
        report("launch: settings load, 50,000 words (mean)", total / 5, 100);
        report("launch: settings load, 50,000 words (worst)", worst, 100);
    }

    QStringList words;
    QList<Replacement> rules;
    for (int i = 0; i < 5000; ++i) {
        words.append(QStringLiteral("word%1").arg(i));
        rules.append(Replacement::make(QStringLiteral("phrase %1").arg(i), QStringLiteral("Text %1").arg(i)));
    }
    settings.saveSettings(words, rules, {}, {});

    {
        QElapsedTimer build;
        build.start();
        VocabularyView page({settings, bus, warnings});
        page.resize(700, 800);
        page.show();
        QTest::qWait(10);
        report("page with 10,000 rows, built and shown", build.nsecsElapsed() / 1e6, 1e9);
        double worst = 0;
        double total = 0;
        const QString typed = QStringLiteral("word12");
        for (int round = 0; round < 3; ++round) {
            page.addField()->clear();
            QCoreApplication::processEvents();
            for (QChar c : typed) {
                QElapsedTimer key;
                key.start();
                QTest::keyClick(page.addField(), c.toLatin1());
                page.repaint();
                const double ms = key.nsecsElapsed() / 1e6;
                worst = std::max(worst, ms);
                total += ms;
            }
        }
        report("keystroke: re-filter and repaint (mean)", total / (3 * typed.size()), 10);
        report("keystroke: re-filter and repaint (worst)", worst, 10);
    }

    settings.saveSettings({}, {}, {}, {});
    QByteArray csv("word,replacement\n");
    for (int i = 0; i < 50000; ++i)
        csv += (i % 2 ? QStringLiteral("term%1,\n").arg(i) : QStringLiteral("spoken %1,Written %1\n").arg(i)).toUtf8();
    QFile file(temp.filePath("big.csv"));
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(file.fileName()));
    file.write(csv);
    file.close();

    for (const bool withPage : {false, true}) {
        settings.saveSettings({}, {}, {}, {});
        std::unique_ptr<VocabularyView> page;
        if (withPage) {
            page = std::make_unique<VocabularyView>(VocabularyView::Dependencies{settings, bus, warnings});
            page->resize(700, 800);
            page->show();
            QTest::qWait(10);
        }
        VocabularyImporter importer(settings);
        bool done = false;
        double finishedAt = 0;
        QElapsedTimer clock;
        QObject::connect(&importer, &VocabularyImporter::finished, [&](const ImportNotice&) {
            done = true;
            finishedAt = clock.nsecsElapsed() / 1e6;
        });
        // The longest gap between turns of the main loop while importing,
        // on the wall clock and in the main thread's own processor time: on
        // a busy machine the wall gap also holds the time the thread waited
        // for a processor, the processor time only the work it did.
        double lastTick = 0;
        double worstGap = 0;
        double lastCpu = threadCpuMs();
        double worstCpu = 0;
        QTimer ticker;
        ticker.setInterval(2);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const double now = clock.nsecsElapsed() / 1e6;
            const double cpu = threadCpuMs();
            worstGap = std::max(worstGap, now - lastTick);
            worstCpu = std::max(worstCpu, cpu - lastCpu);
            lastTick = now;
            lastCpu = cpu;
        });
        clock.start();
        ticker.start();
        app.resetSlowest();
        importer.importFile(file.fileName());
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        // Let the page (if any) fill its list, then stop measuring.
        if (page) {
            QElapsedTimer fill;
            fill.start();
            while (page->listedCount() < 50000 && fill.elapsed() < 30000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::printf("rows in the list after the import: %lld\n", qlonglong(page->listedCount()));
        }
        const double elapsed = clock.nsecsElapsed() / 1e6;
        worstGap = std::max(worstGap, elapsed - lastTick);
        worstCpu = std::max(worstCpu, threadCpuMs() - lastCpu);
        ticker.stop();
        report(withPage ? "import 50,000 rows, page shown (merged, saved)" : "import 50,000 rows (merged, saved)",
               finishedAt, 1000);
        if (withPage)
            report("import 50,000 rows, page shown (list filled)", elapsed, 1e9);
        report(withPage ? "import 50,000 rows, page shown (longest gap, wall)"
                        : "import 50,000 rows (longest gap, wall)",
               worstGap, 16);
        report(withPage ? "import 50,000 rows, page shown (longest stall)" : "import 50,000 rows (longest stall)",
               worstCpu, 16);
        std::printf("  slowest event: %s, %.2f ms\n", app.slowestWhat.constData(), app.slowest);
    }
    return 0;
}
