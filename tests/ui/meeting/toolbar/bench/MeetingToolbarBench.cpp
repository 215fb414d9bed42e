// One paint of the meeting toolbar at 900 points, in review with its
// template button, averaged over many paints.
//   QT_QPA_PLATFORM=offscreen build/tests/ui/meeting/velm_meeting_toolbar_bench
#include "support/BenchFigure.h"

#include "history/RecordingMetadata.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/meeting/MeetingViewModel.h"
#include "ui/meeting/toolbar/MeetingToolbar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <memory>

using namespace velm;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    MeetingViewModel model(false, false, {DelayScheduler::qtTimers(), [] { return 0.0; }});
    MeetingSession session;
    session.name = QStringLiteral("Weekly planning with the design team");
    session.summaryBody = QStringLiteral("- first point");
    model.setSession(session);
    Recording recording;
    recording.id = QUuid::createUuid();
    recording.metadata = std::make_shared<RecordingMetadata>();
    model.setReviewRecording(recording);
    model.setPhase(MeetingPhase::review);
    MeetingToolbarPorts ports;
    ports.hasSummaryMode = [] { return true; };
    MeetingToolbar toolbar(model, ports);
    toolbar.resize(900, 47);
    QImage image(QSize(900, 47) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    toolbar.render(&image); // warm the icon and glyph caches

    constexpr int kPaints = 300;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kPaints; ++i) {
        image.fill(Qt::transparent);
        toolbar.render(&image);
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6 / kPaints;
    bench::benchBelow("meeting_toolbar_paint_900", ms, "ms", 1.5);
    return 0;
}
