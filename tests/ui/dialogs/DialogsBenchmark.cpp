// Presenting a warning, a frame of the overlay's entrance and the warning
// window's memory, against their budgets. Run by hand, off screen. The
// entrance frames are painted as a window at two pixels a point paints them:
// the program runs itself again with QT_SCALE_FACTOR=2 for them.
#include "audio/AlertSound.h"
#include "ui/dialogs/ModeCardActionButton.h"
#include "ui/dialogs/WarningModalOverlay.h"
#include "ui/dialogs/WarningModalView.h"
#include "ui/dialogs/WarningState.h"
#include "ui/dialogs/WarningWindowController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWindow>

#include "../../support/BenchFigure.h"
#include "../../support/ProcessMemory.h"
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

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

void waitFor(const std::function<bool()>& done)
{
    QElapsedTimer limit;
    limit.start();
    while (!done() && limit.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

/// A window of content under the overlay, as the model library has.
void fillHost(QWidget& host)
{
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(24, 24, 24, 24);
    auto* heading = new QLabel(QStringLiteral("Model library"), &host);
    QFont font = heading->font();
    font.setPixelSize(20);
    font.setBold(true);
    heading->setFont(font);
    column->addWidget(heading);
    for (const char* name : {"Whisper Base", "K4-mini", "Cohere Transcribe", "Parakeet"}) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QString::fromLatin1(name), &host));
        row->addStretch();
        row->addWidget(new ModeCardActionButton(QStringLiteral("Delete"), false, false, &host));
        column->addLayout(row);
    }
    column->addStretch();
}

/// Each frame of one entrance, stepped at 60 Hz on the overlay's own
/// animation and painted as the window's update request paints it: the
/// milliseconds of each frame's paint.
std::vector<double> entranceFrames(QWidget& host, WarningState& state, WarningModalOverlay& overlay,
                                   const WarningConfig& config)
{
    state.present(config, false, {}, {});
    QCoreApplication::sendPostedEvents(&state);
    auto* animation = overlay.findChild<QVariantAnimation*>(QString(), Qt::FindDirectChildrenOnly);
    std::vector<double> frames;
    if (!animation || animation->state() != QAbstractAnimation::Running)
        return frames;
    animation->pause();
    const auto paint = [&] {
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(&host, &request);
    };
    paint(); // the frame the present itself asked for, at 0
    for (int frame = 1;; ++frame) {
        const int time = std::min(WarningModalOverlay::kEntranceMs, frame * 1000 / 60);
        QElapsedTimer clock;
        clock.start();
        animation->setCurrentTime(time);
        paint();
        frames.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (time >= WarningModalOverlay::kEntranceMs)
            break;
    }
    state.dismiss();
    waitFor([&] { return !overlay.isVisible(); });
    return frames;
}

double mean(const std::vector<double>& values)
{
    return values.empty() ? -1 : std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

int entranceFramesAt2x()
{
    QWidget host;
    host.resize(750, 500);
    fillHost(host);
    host.show();
    waitFor([&] { return host.windowHandle() && host.windowHandle()->isExposed(); });
    std::printf("overlay: entrance frames at %.0fx\n", host.devicePixelRatioF());
    WarningState state(nullptr);
    WarningModalOverlay overlay(&host, state);
    // A warning not shown before, as each model's delete confirmation is;
    // then the same warning again.
    const int entrances = 10;
    std::vector<double> newCard;
    std::vector<double> sameCard;
    std::vector<std::vector<double>> byFrame;
    for (int i = 0; i < entrances; ++i) {
        const auto frames = entranceFrames(host, state, overlay,
                                           WarningConfig::deleteModelConfirmation(QStringLiteral("Model %1").arg(i)));
        newCard.insert(newCard.end(), frames.begin(), frames.end());
        byFrame.push_back(frames);
    }
    const WarningConfig again = WarningConfig::deleteModelConfirmation(QStringLiteral("Model again"));
    entranceFrames(host, state, overlay, again);
    for (int i = 0; i < entrances; ++i) {
        const auto frames = entranceFrames(host, state, overlay, again);
        sameCard.insert(sameCard.end(), frames.begin(), frames.end());
    }
    if (newCard.empty() || sameCard.empty()) {
        std::printf("overlay: the entrance did not run\n");
        return 1;
    }
    std::printf("  median of each frame of a new warning's entrance:");
    for (size_t frame = 0; frame < byFrame.front().size(); ++frame) {
        std::vector<double> values;
        for (const auto& entrance : byFrame)
            values.push_back(entrance.at(frame));
        std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
        std::printf(" %.2f", values[values.size() / 2]);
    }
    std::printf(" ms\n");
    std::printf("overlay: entrance frame at 2x, a new warning %.2f ms (budget 4)\n", mean(newCard));
    velm::bench::benchAtMost("overlay-entrance-frame-2x", mean(newCard), "ms", 4);
    std::printf("overlay: entrance frame at 2x, the same warning again %.2f ms\n", mean(sameCard));
    velm::bench::benchFigure("overlay-entrance-frame-again-2x", mean(sameCard), "ms");
    const double worst = *std::max_element(newCard.begin(), newCard.end());
    std::printf("overlay: the slowest entrance frame at 2x %.2f ms\n", worst);
    velm::bench::benchFigure("overlay-entrance-worst-frame-2x", worst, "ms");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool entranceOnly = argc > 1 && QByteArray(argv[1]) == "--entrance-frames";
    QApplication application(argc, argv);
    if (entranceOnly)
        return entranceFramesAt2x();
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
    const velm::bench::ProcessMemory before = velm::bench::processMemory();
    clock.start();
    controller.presentWithBeep(WarningConfig::accessibilityRequired(), {}, {});
    waitFor([&] { return windowPaint.milliseconds >= 0; });
    const velm::bench::ProcessMemory after = velm::bench::processMemory();
    std::printf("window: present to first paint %.1f ms (budget 50)\n", windowPaint.milliseconds);
    velm::bench::benchAtMost("window-present-to-first-paint", windowPaint.milliseconds, "ms", 50);
    std::printf("window: memory grew %s (budget 2 MB private)\n", velm::bench::describeMemory(after.over(before)).c_str());
    velm::bench::benchMemory("window-growth", after.over(before), 2048, "KiB");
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

    // The entrance frames, in a process of their own at two pixels a point.
    std::fflush(stdout);
    QProcess entrance;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    entrance.setProcessEnvironment(environment);
    entrance.setProcessChannelMode(QProcess::ForwardedChannels);
    entrance.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--entrance-frames")});
    if (!entrance.waitForFinished(120000) || entrance.exitCode() != 0) {
        std::printf("overlay: the entrance frames could not be measured\n");
        return 1;
    }
    return 0;
}
