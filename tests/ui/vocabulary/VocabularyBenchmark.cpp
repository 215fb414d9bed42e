// Hand-run timings of the Vocabulary page against its budgets: a keystroke
// in the add field over 5,000 words and 5,000 replacements (re-filter and
// repaint, under 10 ms), and importing a CSV of 50,000 rows (under 1 s, the
// main thread never held for more than 50 ms). Not part of CTest.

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
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

using namespace velm;

namespace {

void report(const char* what, double ms, double budget)
{
    std::printf("%-48s %9.2f ms  (budget %g ms) %s\n", what, ms, budget, ms <= budget ? "ok" : "OVER");
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QTemporaryDir temp;
    UserDefaults defaults(std::make_unique<InMemoryDefaultsBackend>());
    AppFolders folders(defaults, SystemFolders{temp.filePath("home"), temp.filePath("docs"), temp.filePath("data")});
    NotificationCenter bus;
    SettingsManager settings({bus, folders});
    WarningState warnings(nullptr);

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
    file.open(QIODevice::WriteOnly);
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
        // The longest gap between turns of the main loop while importing.
        double lastTick = 0;
        double worstGap = 0;
        QTimer ticker;
        ticker.setInterval(2);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const double now = clock.nsecsElapsed() / 1e6;
            worstGap = std::max(worstGap, now - lastTick);
            lastTick = now;
        });
        clock.start();
        ticker.start();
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
        ticker.stop();
        report(withPage ? "import 50,000 rows, page shown (merged, saved)" : "import 50,000 rows (merged, saved)",
               finishedAt, 1000);
        if (withPage)
            report("import 50,000 rows, page shown (list filled)", elapsed, 1e9);
        report(withPage ? "import 50,000 rows, page shown (longest stall)" : "import 50,000 rows (longest stall)",
               worstGap, 50);
    }
    return 0;
}
