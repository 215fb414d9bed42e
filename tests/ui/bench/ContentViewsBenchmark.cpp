// Times the content views against their budgets: a logo tile and a changing
// download logo at 2x, the first scan of 300 application entries and a row
// of 20 icons after it, a frame of the example text with 60 characters
// entering, and the slider following a drag at 120 events a second.
// Usage: velm_content_views_bench (prints one line per measure).
#include "platform/linux/DesktopFileApplications.h"
#include "ui/content/InstalledAppIcon.h"
#include "ui/content/InstalledAppIconIndex.h"
#include "ui/content/IntelligenceLogo.h"
#include "ui/content/LogoTilePainter.h"
#include "ui/content/ModelDownloadProgressLogo.h"
#include "ui/content/ToneExampleText.h"
#include "ui/content/ToneSlider.h"
#include "ui/motion/SpringAnimation.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>
#include "../../support/BenchFigure.h"

using namespace velm;

namespace {

// Counts the measures that missed their budget. `report` adds to it, and `main` turns any count
// above zero into exit code 1.
int failures = 0;

/// Mean milliseconds of `work` over `runs`, after one untimed run.
double mean(int runs, const std::function<void(int)>& work)
{
    // The untimed run gets index -1, which no timed run uses, so every `work` has to accept a
    // negative index.
    work(-1);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < runs; ++i)
        work(i);
    // Nanoseconds to milliseconds, then per run: 2000 runs in 400 ms give 0.2. The loop and the
    // call through `std::function` are part of the figure.
    return timer.nsecsElapsed() / 1e6 / runs;
}

void report(const char* what, double milliseconds, double budget)
{
    const bool ok = budget <= 0 || milliseconds < budget;
    if (budget > 0)
        velm::bench::benchBelow(what, milliseconds, "ms", budget);
    else
        velm::bench::benchFigure(what, milliseconds, "ms");
    failures += ok ? 0 : 1;
    if (budget > 0)
        std::printf("%-58s %8.3f ms  (budget %.1f ms) %s\n", what, milliseconds, budget, ok ? "ok" : "OVER");
    else
        std::printf("%-58s %8.3f ms\n", what, milliseconds);
}

// Takes a size in points and allocates two pixels per point each way, so 28 × 28 becomes 56 × 56
// while painters still work in points. The fill is needed because a new `QImage` holds
// uninitialised pixels.
QImage canvas(QSize points)
{
    QImage image(points * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    return image;
}

void logos()
{
    IntelligenceLogo logo(IntelligenceProvider::anthropic(), 6, false, false, 0.75);
    logo.resize(28, 28);
    QImage image = canvas({28, 28});
    report("logo tile, one paint at 2x", mean(2000, [&](int) { logo.render(&image); }), 0.3);

    Model model;
    model.id = QStringLiteral("gpt");
    model.provider = IntelligenceProvider::openai();
    model.format = model.provider;
    ModelDownloadProgressLogo download(model, 0, true, false, 28, 6);
    report("download logo, progress changing, one paint at 2x",
           mean(2000,
                [&](int i) {
                    // Steps through 0.00 to 0.99 and starts again, so each timed paint has a
                    // different progress from the one before and an unchanged picture cannot be
                    // reused.
                    download.setProgress((i % 100) / 100.0);
                    download.render(&image);
                }),
           0.5);
}

// Builds its own icon theme and application entries in a temporary folder, so the figures don't
// depend on what the machine has installed. The folder is deleted when `root` goes out of scope,
// so everything that reads it has to finish inside this function.
void icons()
{
    QTemporaryDir root;
    const QString folder = root.filePath("applications");
    const QString theme = root.filePath("icons/hicolor");
    QDir().mkpath(folder);
    QDir().mkpath(theme + "/48x48/apps");
    {
        QFile index(theme + "/index.theme");
        if (!index.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(index.fileName()));
        // Icon look-up only searches the folders a theme's index lists, so this entry must match
        // the folder made above and the 48-pixel pictures saved into it.
        index.write("[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Fixed\n");
    }
    for (int i = 0; i < 300; ++i) {
        QImage picture(48, 48, QImage::Format_ARGB32);
        // 37 shares no factor with 360, so the 300 icons get 300 different hues; entry 10, for
        // example, gets 370 % 360 = 10.
        picture.fill(QColor::fromHsv((i * 37) % 360, 180, 220));
        picture.save(theme + QStringLiteral("/48x48/apps/bench-%1.png").arg(i));
        QFile entry(folder + QStringLiteral("/org.example.App%1.desktop").arg(i));
        if (!entry.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(entry.fileName()));
        entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=App %1\nIcon=bench-%1\nExec=true\n")
                        .arg(i)
                        .toUtf8());
    }
    // Replaces the search paths rather than adding to them, and has to come before the first icon
    // is looked up.
    QIcon::setThemeSearchPaths({root.filePath("icons")});
    QIcon::setThemeName(QStringLiteral("hicolor"));
    DesktopFileApplications applications({folder});
    InstalledAppIconIndex index(applications, {folder});
    QElapsedTimer timer;
    timer.start();
    index.icon(QStringLiteral("App 299"));
    report("first scan of 300 application entries (one name)", timer.nsecsElapsed() / 1e6, 0);

    QStringList names;
    for (int i = 0; i < 20; ++i)
        names.append(QStringLiteral("App %1").arg(i * 15));
    timer.restart();
    for (const QString& name : names)
        index.icon(name);
    report("first look-up of 20 more names (20 scans)", timer.nsecsElapsed() / 1e6, 0);
    OverlappingAppIcons row(index, names, 24, 0.3);
    row.resize(row.sizeHint());
    QImage image = canvas(row.size());
    // The names were already looked up above, so this is the cost of a row whose icons have been
    // found once, not of the first scan.
    report("row of 20 icons, resolve and paint at 2x", mean(200, [&](int) { row.render(&image); }), 5);
}

void toneControls()
{
    // Starts empty so that every character of the text set next is new. The braces matter: with
    // parentheses this line would declare a function.
    ToneExampleText text{QString()};
    text.resize(260, 60);
    QImage image = canvas(text.size());
    // 60 characters (spaces apart), all new.
    text.setText(QStringLiteral("Wonderful views of quartz mountains: zebras jump by, foxes and the kids"));
    QCoreApplication::processEvents();
    auto* enter = static_cast<QVariantAnimation*>(text.enterAnimation());
    // Both animations are paused so that only the loop below moves their time; left running, they
    // would follow the wall clock and the frames would depend on the machine's speed.
    enter->pause();
    text.tintAnimation()->pause();
    int entering = 0;
    for (const auto& word : text.words()) {
        for (const auto& item : word.chars)
            entering += item.isNew;
    }
    std::printf("example text: %d characters entering\n", entering);
    // Every frame of the entrance, 60 frames a second: new blur levels come
    // in as it sharpens.
    std::vector<double> frames;
    // Gives 38 frames, at 0, 16, 32 and so on up to 592 ms. The time is set before the timer
    // starts, so only the paint is measured.
    for (int ms = 0; ms <= 600; ms += 16) {
        enter->setCurrentTime(ms);
        text.tintAnimation()->setCurrentTime(ms);
        QElapsedTimer timer;
        timer.start();
        text.render(&image);
        frames.push_back(timer.nsecsElapsed() / 1e6);
        if (qEnvironmentVariableIsSet("VELM_BENCH_FRAMES"))
            std::printf("  frame at %d ms: %.3f ms\n", ms, frames.back());
    }
    std::sort(frames.begin(), frames.end());
    report("example text frame, 60 entering, 2x (median)", frames[frames.size() / 2], 3);
    report("example text frame, 60 entering, 2x (worst)", frames.back(), 0);

    ToneSlider slider(5);
    slider.resize(slider.sizeHint());
    QImage sliderImage = canvas(slider.size());
    report("slider drag event and repaint, 120 events/s",
           mean(1200,
                [&](int i) {
                    // Turns the untimed run's -1 into 0, so the drag's time starts at 1 s and
                    // doesn't go backwards.
                    const int step = std::max(i, 0);
                    // Swings 60 points either side of the middle, once in about 126 events. The
                    // last argument below spaces events 1/120 s apart for the slider, although
                    // they are sent as fast as they can be handled.
                    const double x = ToneSlider::kHitSlop + 50 + 60 * std::sin(step / 20.0);
                    slider.dragChanged(QPointF(x, 12), QPointF(x - 50, 0), 1 + step / 120.0);
                    slider.render(&sliderImage);
                }),
           1);
    slider.dragEnded(QPointF(ToneSlider::kHitSlop + 50, 12));
}

} // namespace

int main(int argc, char** argv)
{
    // `QApplication` picks its platform when it is constructed, so the default must be set before
    // it. A platform already named in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    logos();
    icons();
    toneControls();
    std::printf("%s\n", failures ? "some measures are over budget" : "all measures within budget");
    return failures ? 1 : 0;
}
