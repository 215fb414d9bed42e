// Timings of the generic picker and the panel against their budgets: the
// press-to-first-paint of a 500-option picker (50 ms), one search keystroke
// filtered and repainted (8 ms), one frame of the exit animation at 2x
// (4 ms). Run by hand; prints the best of several runs.
#include "ui/kit/DelayScheduler.h"
#include "ui/motion/MotionClock.h"
#include "ui/panel/Panel.h"
#include "ui/pickers/VelmoPicker.h"
#include "ui/pickers/VelmoPickerPanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTest>

#include <cstdio>
#include "../support/BenchFigure.h"

namespace {

/// A scheduler that never runs anything: the panels stay as they are.
class HeldScheduler final : public velm::DelayScheduler {
public:
    std::shared_ptr<Handle> schedule(double, std::function<void()>) override { return nullptr; }
};

// Gives the smallest value that run returns, in the unit run uses. Each callback starts its own
// timer, so it decides what counts as measured time. The minimum is kept because other work on the
// machine can only make a run slower: 7.1, 6.4 and 9.0 give 6.4.
double bestOf(int runs, const std::function<double()>& run)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, run());
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before QApplication is constructed, since the platform plugin is chosen there. A
    // platform already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    HeldScheduler scheduler;
    velm::PanelEnvironment environment(scheduler);
    QWidget window;
    window.resize(400, 300);
    window.show();
    QVariantList options;
    for (int i = 0; i < 500; ++i)
        options.append(QStringLiteral("Option number %1").arg(i));
    velm::VelmoPicker picker(QStringLiteral("VelmoPickerPanel-bench"), options, options[250], &window, environment);
    picker.setSearchable(true);
    picker.setPanelHeight(300);
    picker.rows().searchText = [](const QVariant& option) { return option.toString(); };
    picker.show();

    const double open = bestOf(10, [&] {
        QElapsedTimer timer;
        timer.start();
        picker.openPanel();
        // Twice the size together with a device pixel ratio of 2 makes render fill the whole image
        // at 2x density. Allocating the image is part of the measured time here, unlike in the two
        // later measurements.
        QImage image(picker.panel()->size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        picker.panel()->render(&image);
        return timer.nsecsElapsed() / 1e6;
    });
    std::printf("open 500 options to first paint: %.2f ms (budget 50)\n", open);
    velm::bench::benchAtMost("open-500-options-to-first-paint", open, "ms", 50);

    velm::VelmoPickerPanel* view = picker.panelView();
    QImage frame(view->size() * 2, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(2);
    const QStringList queries{"O", "Op", "Opt", "Option 1", "number 4", "9", ""};
    // Each run reports its slowest query and bestOf then takes the smallest of those, so one slow
    // query cannot hide behind quick ones: runs with worst times of 6 and 5 ms give 5.
    const double keystroke = bestOf(10, [&] {
        double worst = 0;
        for (const QString& query : queries) {
            QElapsedTimer timer;
            timer.start();
            view->setSearchQuery(query);
            view->render(&frame);
            worst = std::max(worst, timer.nsecsElapsed() / 1e6);
        }
        return worst;
    });
    std::printf("one keystroke filtered and painted: %.2f ms (budget 8)\n", keystroke);
    velm::bench::benchAtMost("keystroke-filtered-and-painted", keystroke, "ms", 8);

    double now = 0;
    // The clock is replaced before the dismissal, so the exit begins at time 0. Moving now to half
    // of kExitDuration then holds the animation midway, and all 20 renders draw the same moment.
    velm::setMotionClockForTesting([&] { return now; });
    picker.panel()->dismissAnimated();
    now = velm::Panel::kExitDuration / 2;
    QImage exitFrame(picker.panel()->size() * 2, QImage::Format_ARGB32_Premultiplied);
    exitFrame.setDevicePixelRatio(2);
    const double exit = bestOf(20, [&] {
        QElapsedTimer timer;
        timer.start();
        picker.panel()->render(&exitFrame);
        return timer.nsecsElapsed() / 1e6;
    });
    std::printf("one exit animation frame at 2x: %.2f ms (budget 4)\n", exit);
    velm::bench::benchAtMost("exit-animation-frame-2x", exit, "ms", 4);
    // The installed lambda refers to the local variable now, so it has to be replaced before main
    // returns.
    velm::setMotionClockForTesting({});
    return 0;
}
