// One paint of the meeting toolbar at 900 points, in review with its
// template button, averaged over many paints; and the template menu with
// four starred templates from the button's click to its first painted
// frame (the panel built, placed, shown and its content painted).
//   QT_QPA_PLATFORM=offscreen build/tests/ui/meeting/velm_meeting_toolbar_bench
#include "support/BenchFigure.h"

#include "history/RecordingMetadata.h"
#include "meeting/notes/MeetingTemplateManager.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/meeting/MeetingViewModel.h"
#include "ui/meeting/toolbar/MeetingMenuContent.h"
#include "ui/meeting/toolbar/MeetingToolbar.h"
#include "ui/meeting/toolbar/MeetingToolbarMenu.h"
#include "ui/panel/Panel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>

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
    model.setSummaryStatus(SummaryStatus::ready);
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

    // The template menu, opened from a toolbar in a shown window.
    QTemporaryDir folder;
    MeetingTemplateManager templates(folder.path());
    for (const char* name : {"Action items", "Email follow up", "One-on-one", "Customer interview"}) {
        MeetingTemplate entry;
        entry.key = QString::fromUtf8(name).toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
        entry.name = QString::fromUtf8(name);
        entry.prompt = QStringLiteral("Write the notes.");
        templates.save(entry);
    }
    QWidget window;
    window.resize(900, 400);
    auto* windowBar = new MeetingToolbar(model, ports, &templates, nullptr, &window);
    windowBar->setGeometry(0, 0, 900, 47);
    window.show();
    QCoreApplication::processEvents();
    MeetingToolbarMenu* menu = windowBar->templateMenu();
    constexpr int kOpenings = 100;
    qint64 total = 0;
    for (int i = 0; i < kOpenings + 1; ++i) {
        timer.restart();
        menu->open();
        if (!menu->content() || !menu->content()->isVisible()) {
            std::fprintf(stderr, "the template menu did not open\n");
            return 1;
        }
        menu->content()->repaint();
        const qint64 elapsed = timer.nsecsElapsed();
        if (i > 0) // the first opening warms the caches
            total += elapsed;
        menu->panel()->close();
        QCoreApplication::processEvents();
    }
    bench::benchBelow("meeting_template_menu_open_first_frame", double(total) / 1e6 / kOpenings, "ms", 30);
    return 0;
}
