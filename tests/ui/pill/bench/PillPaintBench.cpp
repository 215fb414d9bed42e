// Paint cost of the recorder pill while its level bars animate: the
// recording pill, hovered (15 bars, wide), painted at a scale of 2 after each
// 0.15 s level tick and through each bar animation. Prints the median and
// the 99th percentile per frame. Run by hand; not part of CTest.
#include "ui/kit/ManualScheduler.h"
#include "ui/pill/DynamicRecorder.h"
#include "ui/pill/PillView.h"
#include "ui/pill/PillViewModel.h"
#include "ui/pill/PillWaveform.h"
#include "ui/pill/RecorderPillState.h"
#include "util/NotificationCenter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace velm;

namespace {

class IdleMeeting final : public MeetingPillSource {
public:
    State state() const override { return State::idle; }
    std::optional<QDateTime> recordingStartedAt() const override { return std::nullopt; }
    bool discardOnFinish() const override { return false; }
    bool isWindowVisible() const override { return false; }
    bool isWindowFocused() const override { return false; }
    bool isModalPresented() const override { return false; }
    Levels levels() const override { return {}; }
    void expandMeetingWindowFromPill() override {}
    void clearApplicationToRestore() override {}
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RecorderPillState state;
    IdleMeeting meeting;
    NotificationCenter bus;
    test::ManualScheduler time;
    DynamicRecorder recorder(
        {state, meeting, bus, time, [] { return QList<QRectF>{QRectF(0, 0, 1440, 875)}; }, true, nullptr});
    state.setSnapPointID(20);
    recorder.show();
    state.setRecordingState(RecordingState::recording);
    recorder.viewModel()->setHovering(true);
    time.advance(1);
    recorder.view()->settleMotion();

    PillView& view = *recorder.view();
    QImage image(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    std::vector<double> frames;
    for (int tick = 0; tick < 200; ++tick) {
        std::vector<int> levels;
        for (int i = 0; i < 100; ++i)
            levels.push_back(int(10 + 20 * std::abs(std::sin((tick + i) * 0.3))));
        state.setLevels(levels);
        QTest::qWait(PillWaveformBars::kTickMs / 3);
        image.fill(Qt::transparent);
        QElapsedTimer timer;
        timer.start();
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        frames.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(frames.begin(), frames.end());
    std::printf("pill paint at scale 2 over %zu frames: median %.3f ms, 99th percentile %.3f ms\n", frames.size(),
                frames[frames.size() / 2], frames[frames.size() * 99 / 100]);
    return 0;
}
