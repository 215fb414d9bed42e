// Hand-run timing of the meeting toast against its budgets (not a test):
// show to first painted frame, one entrance frame and one subtitle refresh
// at 2x, and what idle toast slots hold.
#include "ui/meetingtoasts/MeetingToastModel.h"
#include "ui/meetingtoasts/MeetingToastPresenterView.h"
#include "ui/meetingtoasts/MeetingToastSplitButton.h"
#include "ui/meetingtoasts/MeetingToastView.h"
#include "ui/meetingtoasts/MeetingToastWindow.h"
#include "ui/meetingtoasts/MeetingToastWindowController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>
#include "../../../support/BenchFigure.h"
#include "../../../support/ProcessMemory.h"

using namespace velm;

namespace {

/// Notes when a widget has painted.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

double bestOf(int runs, const std::function<void()>& work)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

MeetingToastState detected()
{
    MeetingToastState state;
    state.source = QStringLiteral("Zoom");
    return state;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);

    // Show to the first painted frame.
    double showMs = 1e9;
    for (int i = 0; i < 10; ++i) {
        MeetingToastWindowController controller({}, nullptr, nullptr);
        QElapsedTimer timer;
        timer.start();
        controller.showToast(detected(), std::nullopt, {}, [] {});
        PaintWatch watch;
        controller.window()->presenter().installEventFilter(&watch);
        while (!watch.painted && timer.elapsed() < 2000)
            QCoreApplication::processEvents();
        showMs = std::min(showMs, timer.nsecsElapsed() / 1e6);
        controller.tearDown();
        QCoreApplication::processEvents();
    }

    // One entrance frame and one subtitle refresh, at 2x.
    MeetingToastModel model(detected(), [] {});
    MeetingToastPresenterView presenter(model, true, {});
    presenter.resize(presenter.sizeHint());
    QImage frame(presenter.size() * 2, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(2);
    presenter.setEntranceProgress(0.5);
    const double entranceMs = bestOf(20, [&] {
        frame.fill(Qt::transparent);
        presenter.render(&frame, QPoint(), QRegion(), QWidget::DrawChildren);
    });
    MeetingToastState scheduled;
    scheduled.kind = MeetingToastState::Kind::scheduled;
    scheduled.title = QStringLiteral("Design review");
    scheduled.startsAt = QDateTime::currentDateTimeUtc().addSecs(600);
    MeetingToastModel scheduledModel(scheduled, [] {});
    MeetingToastView card(scheduledModel, {});
    card.resize(card.sizeHint());
    QImage cardImage(card.size() * 2, QImage::Format_ARGB32_Premultiplied);
    cardImage.setDevicePixelRatio(2);
    // The refresh repaints only the text column.
    const QRect textColumn(64, 0, card.width() - 64 - card.actionButton().width() - 12, card.height());
    const double subtitleMs =
        bestOf(20, [&] { card.render(&cardImage, textColumn.topLeft(), QRegion(textColumn), QWidget::DrawChildren); });

    // What idle slots hold.
    const velm::bench::ProcessMemory before = velm::bench::processMemory();
    std::vector<std::unique_ptr<MeetingToastWindowController>> idle;
    for (int i = 0; i < 100; ++i)
        idle.push_back(std::make_unique<MeetingToastWindowController>(MeetingToastEnvironment{}, nullptr, nullptr));
    const velm::bench::ProcessMemory after = velm::bench::processMemory();
    bool anyWindow = false;
    for (const auto& controller : idle)
        anyWindow = anyWindow || controller->window();

    std::printf("show to first frame   %7.2f ms (budget 50)\n", showMs);
    velm::bench::benchAtMost("show-to-first-frame", showMs, "ms", 50);
    std::printf("entrance frame at 2x  %7.2f ms (budget 4)\n", entranceMs);
    velm::bench::benchAtMost("entrance-frame-2x", entranceMs, "ms", 4);
    std::printf("subtitle refresh 2x   %7.2f ms (budget 1)\n", subtitleMs);
    velm::bench::benchAtMost("subtitle-refresh-2x", subtitleMs, "ms", 1);
    const velm::bench::ProcessMemory grown = after.over(before);
    const velm::bench::ProcessMemory each{grown.rssKb / 100, grown.pssKb / 100, grown.privateKb / 100,
                                          grown.privateDirtyKb / 100};
    std::printf("idle controller       %7.2f kB private each (PSS %.2f, RSS %.2f), window: %s (budget 1024 kB, none)\n",
                each.privateKb, each.pssKb, each.rssKb, anyWindow ? "yes" : "no");
    velm::bench::benchMemory("idle-controller", each, 1024, "kB");
    return 0;
}
