// A calendar folder of many small .ics files, as a synced folder holds them:
// from the store's construction to its first answer (the events and the
// notice of the files not read), and the longest the GUI thread did not
// answer meanwhile. Run by hand or through scripts/bench:
//   build/tests/platform/velm_ics_calendar_folder_bench
#include "support/BenchFigure.h"
#include "support/GuiThreadWatchdog.h"

#include "platform/linux/IcsCalendarStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

using namespace velm;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (const int files : {20'000, 60'000}) {
        QTemporaryDir folder;
        for (int i = 0; i < files; ++i) {
            QFile file(QDir(folder.path()).filePath(QStringLiteral("c%1.ics").arg(i, 6, 10, QLatin1Char('0'))));
            if (!file.open(QIODevice::WriteOnly))
                return 1;
            file.write("BEGIN:VEVENT\nUID:e" + QByteArray::number(i) +
                       "\nDTSTART:20260110T100000Z\nDTEND:20260110T110000Z\nEND:VEVENT\n");
        }
        test::GuiThreadWatchdog watchdog;
        QElapsedTimer timer;
        timer.start();
        IcsCalendarStore store(folder.path(), {});
        bool answered = false;
        QObject::connect(&store, &CalendarStore::changed, &store, [&] { answered = true; });
        while (!answered && timer.elapsed() < 60'000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        const double answer = answered ? timer.nsecsElapsed() / 1e6 : 1e9;
        const double stall = double(watchdog.worstStall().count());
        std::printf("%d calendar files: answered after %.0f ms (%lld problems), longest stall %.0f ms\n", files, answer,
                    static_cast<long long>(store.problems().size()), stall);
        const std::string name = std::to_string(files / 1000) + "k";
        bench::benchAtMost(("ics-calendar-folder-answer-" + name).c_str(), answer, "ms", 2000);
        bench::benchBelow(("ics-calendar-folder-stall-" + name).c_str(), stall, "ms", 100);
    }
    return 0;
}
