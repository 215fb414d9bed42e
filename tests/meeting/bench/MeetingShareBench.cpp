// Note export and destination listing at the sizes users reach: a note of
// 20 000 words (document and file), and the quick destinations over 300
// desktop entries. Run by hand; prints medians in milliseconds.
#include "meeting/share/MeetingNoteDestination.h"
#include "meeting/share/MeetingNoteExport.h"
#include "platform/ApplicationLauncher.h"
#include "platform/linux/DesktopFileApplications.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include "../../support/BenchFigure.h"
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

using namespace velm;

namespace {

// Prepares its inputs in a temporary directory, times two operations over them, and reports each
// median as a printed line and as a named figure with a limit. The note text comes from a
// generator with a fixed seed, so every run exports the same words. The destination listing reads
// desktop entries written beforehand, through a launcher that knows no default handler, so the
// mail setup of the machine does not enter through it.
class NoMailHandler final : public ApplicationLauncher {
public:
    bool launch(const QString&, QString*) override { return false; }
    QString defaultHandler(const QString&) override { return {}; }
};

// Sorts the samples and takes the middle one: index 10 of the 21 export runs, index 5 of the 11
// listing runs. An even count would give the upper of the two middle samples. `runs` must be at
// least 1, because the index has no element to name in an empty vector.
template <typename F> double medianMs(int runs, F&& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    std::mt19937 random(5);
    const QStringList vocabulary{"budget", "the", "we",     "agreed", "@Ann",     "pricing", "next", "quarter",
                                 "hire",   "so",  "launch", "team",   "customer", "yes",     "plan", "review"};
    QStringList lines{QStringLiteral("# Quarterly planning")};
    int words = 0;
    // The last line starts below 20000 and adds 8 to 19 words, so the note ends with 20000 to
    // 20018. The heading and the dashes are not counted.
    while (words < 20000) {
        QStringList line{QStringLiteral("-")};
        const int length = 8 + int(random() % 12);
        for (int i = 0; i < length; ++i)
            line << vocabulary.at(int(random() % vocabulary.size()));
        words += length;
        lines << line.join(u' ');
    }
    const MeetingNoteExport note{QStringLiteral("Quarterly planning"), lines.join(u'\n'), {}};
    const QString root = dir.filePath(QStringLiteral("exports"));
    QDir().mkpath(root);
    const double exportMs = medianMs(21, [&] { note.writeTemporaryFile(root); });
    std::printf("export of a %d-word note (document and file): %.2f ms\n", words, exportMs);
    velm::bench::benchBelow("note-export-20000-words", exportMs, "ms", 20);

    const QString system = dir.filePath(QStringLiteral("applications"));
    QDir().mkpath(system);
    for (int i = 0; i < 300; ++i) {
        QFile entry(system + QStringLiteral("/vendor.app%1.desktop").arg(i));
        if (!entry.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(entry.fileName()));
            return 1;
        }
        entry.write("[Desktop Entry]\nType=Application\nName=Application " + QByteArray::number(i) +
                    "\nExec=true\nMimeType=text/plain;\n");
    }
    QFile slack(system + QStringLiteral("/com.slack.Slack.desktop"));
    if (!slack.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(slack.fileName()));
        return 1;
    }
    slack.write("[Desktop Entry]\nType=Application\nName=Slack\nExec=true\n");
    // Closing flushes the buffered entry to disk before the folder is read. The entries of the
    // loop get this from the QFile destructor at the end of each pass.
    slack.close();
    DesktopFileApplications installed(QStringList{system});
    NoMailHandler launcher;
    const MeetingNoteApps apps(installed, {system}, launcher);
    // The application list and `apps` are built outside the timed work, so their construction is
    // not part of the figure.
    const double listMs = medianMs(11, [&] {
        for (const auto& group : MeetingNoteApps::groups())
            apps.destination(apps.firstAvailable(group));
    });
    std::printf("quick destinations over 301 desktop entries: %.2f ms\n", listMs);
    velm::bench::benchBelow("note-destinations-300-entries", listMs, "ms", 50);
    return 0;
}
