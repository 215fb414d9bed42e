// Presenting a warning, a frame of the overlay's entrance and the warning
// window's memory, against their budgets. Run by hand, off screen.
#include "audio/AlertSound.h"
#include "ui/dialogs/WarningCardEffect.h"
#include "ui/dialogs/WarningModalOverlay.h"
#include "ui/dialogs/WarningModalView.h"
#include "ui/dialogs/WarningState.h"
#include "ui/dialogs/WarningWindowController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QPainter>

#include "../../support/BenchFigure.h"
#include <cstdio>

using namespace velm;

namespace {

class SilentAlert final : public AlertSound {
public:
    void play() override {}
};

/// Notes the first paint of a widget after it is armed.
class FirstPaint : public QObject {
public:
    QElapsedTimer* clock = nullptr;
    double milliseconds = -1;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && milliseconds < 0)
            milliseconds = double(clock->nsecsElapsed()) / 1e6;
        return false;
    }
};

long residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

void waitFor(const std::function<bool()>& done)
{
    QElapsedTimer limit;
    limit.start();
    while (!done() && limit.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    SilentAlert alert;

    // Warm the fonts, the symbol renderer and the window system once, as an
    // application that has shown a window has; the window's own cost follows.
    // The warm-up window is closed only once it has painted: closed at once,
    // it went before its first paint and warmed nothing.
    WarningWindowController controller(alert, nullptr);
    QElapsedTimer clock;
    clock.start();
    FirstPaint warmUpPaint;
    warmUpPaint.clock = &clock;
    controller.show(WarningConfig::lidClosed(), nullptr, {}, {});
    controller.window()->card()->installEventFilter(&warmUpPaint);
    waitFor([&] { return warmUpPaint.milliseconds >= 0; });
    controller.window()->card()->removeEventFilter(&warmUpPaint);
    controller.close();
    waitFor([] { return false; });

    FirstPaint windowPaint;
    windowPaint.clock = &clock;
    QObject::connect(&controller, &WarningWindowController::shown,
                     [&] { controller.window()->card()->installEventFilter(&windowPaint); });
    const long before = residentKilobytes();
    clock.start();
    controller.presentWithBeep(WarningConfig::accessibilityRequired(), {}, {});
    waitFor([&] { return windowPaint.milliseconds >= 0; });
    const long after = residentKilobytes();
    std::printf("window: present to first paint %.1f ms (budget 50)\n", windowPaint.milliseconds);
    velm::bench::benchAtMost("window-present-to-first-paint", windowPaint.milliseconds, "ms", 50);
    std::printf("window: resident memory grew %ld KiB (budget 2048)\n", after - before);
    velm::bench::benchAtMost("window-resident-growth", double(after - before), "KiB", 2048);
    controller.close();

    QWidget host;
    host.resize(750, 500);
    host.show();
    WarningState state(&alert);
    WarningModalOverlay overlay(&host, state);
    FirstPaint overlayPaint;
    overlayPaint.clock = &clock;
    overlay.installEventFilter(&overlayPaint);
    clock.restart();
    state.present(WarningConfig::lidClosed(), false, {}, {});
    waitFor([&] { return overlayPaint.milliseconds >= 0; });
    std::printf("overlay: present to first paint %.1f ms (budget 50)\n", overlayPaint.milliseconds);
    velm::bench::benchAtMost("overlay-present-to-first-paint", overlayPaint.milliseconds, "ms", 50);

    // One entrance frame halfway, drawn at 2x.
    waitFor([&] { return overlay.shownAmount() >= 1; });
    auto* effect = static_cast<WarningCardEffect*>(overlay.card()->graphicsEffect());
    QImage frame(host.size() * 2, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(2);
    const int rounds = 50;
    QElapsedTimer frames;
    frames.start();
    effect->setEnabled(true);
    for (int i = 0; i < rounds; ++i) {
        effect->setShown(0.5);
        QPainter painter(&frame);
        host.render(&painter);
    }
    std::printf("overlay: entrance frame at 2x %.2f ms (budget 4)\n", double(frames.nsecsElapsed()) / 1e6 / rounds);
    velm::bench::benchAtMost("overlay-entrance-frame-2x", double(frames.nsecsElapsed()) / 1e6 / rounds, "ms", 4);
    // Where the time goes: the card alone, and the window without the overlay.
    const auto timeRender = [&](QWidget& widget) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < rounds; ++i) {
            QPainter painter(&frame);
            widget.render(&painter);
        }
        return double(timer.nsecsElapsed()) / 1e6 / rounds;
    };
    std::printf("  the card alone %.2f ms\n", timeRender(*overlay.card()));
    overlay.hide();
    std::printf("  the window without the overlay %.2f ms\n", timeRender(host));
    return 0;
}
