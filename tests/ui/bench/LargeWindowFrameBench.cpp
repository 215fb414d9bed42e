// Frame times of a 2560x1600 window (a large or HiDPI screen) where each
// frame makes window-sized pictures: a live resize (the backing store and
// the content drawn again at each size), the meeting window's modal
// backdrop (its blurred picture of the meeting's content taken as it
// appears and at each size of a live resize, and drawn again over the
// content when the content beneath repaints), the same three in the
// meeting window itself (its templates card's backdrop and shadow over its
// plate, toolbar and live transcript), and the minimise animation's snapshot of the window (taken and turned into the
// warp's texture), and the minimise animation's frames drawn by the raster painter over the window's picture. The
// allocator is set up as the application sets it at start. Usage: QT_QPA_PLATFORM=offscreen
// velm_large_window_frame_bench
#include "ui/kit/DelayScheduler.h"
#include "ui/meeting/MeetingViewModel.h"
#include "ui/meeting/window/MeetingModalBackdrop.h"
#include "ui/meeting/window/MeetingPanelWindow.h"
#include "ui/meeting/window/MeetingWindowDelegate.h"
#include "ui/meeting/window/MeetingWindowView.h"
#include "ui/motion/GenieRasterRenderer.h"
#include "ui/motion/MotionClock.h"
#include "ui/motion/WindowSnapshot.h"
#include "util/FreedMemory.h"

#include "../../support/BenchFigure.h"
#include "../../support/ProcessMemory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QThreadPool>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace velm;

namespace {

constexpr int kWidth = 2560;
constexpr int kHeight = 1600;
constexpr int kFrames = 40;
constexpr double kFrameBudgetMs = 16; // one frame at 60 Hz

/// A window's content: a gradient and some text, drawn at whatever size.
class Content final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, QColor(30, 40, 60));
        gradient.setColorAt(1, QColor(200, 120, 60));
        p.fillRect(rect(), gradient);
        p.setPen(Qt::white);
        for (int y = 40; y < height(); y += 120)
            p.drawText(40, y, QStringLiteral("Meeting notes, line %1 %2").arg(y).arg(m_stamp));
    }

public:
    /// Changes what is drawn, as a new line of the transcript does.
    void setStamp(int stamp)
    {
        m_stamp = stamp;
        update();
    }

private:
    int m_stamp = 0;
};

/// The meeting window as far as its modal backdrop sees it: the content
/// filling the window, the backdrop over all of it.
class MeetingWindow final : public QWidget {
public:
    MeetingWindow() : content(new Content(this)), backdrop(new MeetingModalBackdrop(nullptr, this))
    {
        // Not marked opaque: the meeting window's content column lets the
        // window's tinted plate show through, so the backdrop cannot stand in
        // for it there, and the frames measured are the ones that window has.
        backdrop->setBlurSource(content);
        backdrop->hide();
    }
    Content* content;
    MeetingModalBackdrop* backdrop;

protected:
    void resizeEvent(QResizeEvent*) override
    {
        content->setGeometry(rect());
        backdrop->setGeometry(rect());
    }
};

/// A meeting window whose controller lets everything happen.
class NoDelegate final : public MeetingWindowDelegate {
public:
    bool windowShouldClose() override { return true; }
    void windowDidBecomeKey() override {}
    void windowDidResignKey() override {}
    void windowDidMiniaturize() override {}
    void windowDidDeminiaturize() override {}
    void windowWillClose() override {}
};

/// A live meeting's session with `rows` transcript lines.
MeetingSession withRows(MeetingSession session, int rows)
{
    session.segments.clear();
    for (int i = 0; i < rows; ++i)
        session.segments.push_back(
            {i,
             {i % 3, QStringLiteral("Speaker %1").arg(i % 3), i % 3, i % 3},
             i * 4.0,
             QStringLiteral("Transcript line %1 of the meeting, about a dozen words long.").arg(i),
             {}});
    return session;
}

struct Frames {
    double medianMs = 0;
    double worstMs = 0;
};

Frames timeFrames(const std::function<void(int)>& frame)
{
    for (int i = 0; i < 3; ++i)
        frame(i); // first sizes and caches
    std::vector<double> ms;
    for (int i = 0; i < kFrames; ++i) {
        QElapsedTimer timer;
        timer.start();
        frame(i);
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

void report(const char* name, const char* what, const Frames& frames)
{
    std::printf("%s at %dx%d: median %.2f ms, worst %.2f ms a frame\n", what, kWidth, kHeight, frames.medianMs,
                frames.worstMs);
    velm::bench::benchAtMost((std::string(name) + "-median").c_str(), frames.medianMs, "ms", kFrameBudgetMs);
    velm::bench::benchFigure((std::string(name) + "-worst").c_str(), frames.worstMs, "ms");
}

} // namespace

int main(int argc, char** argv)
{
    FreedMemory::reuseFreedBlocks();
    QApplication app(argc, argv);

    Content window;
    window.resize(kWidth, kHeight);
    window.show();
    QApplication::processEvents();

    // A live resize: one pixel wider or narrower each frame, drawn at once.
    report("large-window-resize-frame", "live resize", timeFrames([&](int i) {
               window.resize(kWidth - (i % 2), kHeight - (i % 2));
               window.repaint();
           }));
    window.resize(kWidth, kHeight);

    // The meeting window's modal backdrop at its fixed radius, its source
    // the meeting's content. This row once animated a blur's radius over
    // its own window, which no window of the program does.
    std::printf("note: large-window-blur-frame is now the meeting modal backdrop appearing (it was an animated "
                "blur radius)\n");
    {
        MeetingWindow meeting;
        meeting.resize(kWidth, kHeight);
        meeting.show();
        QApplication::processEvents();
        // Appearing over content changed since it last showed: the content
        // taken, blurred and drawn with the veil over it.
        report("large-window-blur-frame", "modal backdrop appearing", timeFrames([&](int i) {
                   meeting.backdrop->hide();
                   meeting.content->setStamp(i);
                   meeting.backdrop->show();
                   meeting.repaint();
               }));
        // A live resize with the modal open: the content taken again at
        // each size.
        report("large-window-blur-resize-frame", "live resize under the modal backdrop", timeFrames([&](int i) {
                   meeting.resize(kWidth - (i % 2), kHeight - (i % 2));
                   meeting.repaint();
               }));
        meeting.resize(kWidth, kHeight);
        QApplication::processEvents();
        // The content beneath repaints (a new transcript line) while the
        // modal is open: the backdrop keeps its picture, drawn again over it.
        report("large-window-blur-beneath-frame", "content repainting under the modal backdrop", timeFrames([&](int i) {
                   meeting.content->setStamp(1000 + i);
                   meeting.content->repaint();
               }));
    }
    QApplication::processEvents();

    // The same frames in the meeting window itself: its tinted plate, the
    // toolbar and a live transcript in its see-through column, the templates
    // card's backdrop over them.
    {
        MeetingViewModel model(true, false, {DelayScheduler::qtTimers(), [] { return 0.0; }});
        model.setPhase(MeetingPhase::recording);
        int rows = 60;
        const auto showRows = [&model](int count) {
            model.setSession(withRows(model.session(), count));
            model.setRevealedSegments(count);
        };
        showRows(rows);
        MeetingWindowView::Dependencies deps;
        deps.split.reduceMotion = true;
        deps.makeTemplatesEditor = [](QWidget* parent, bool, bool, MeetingTemplatesModal::Apply) {
            return new QWidget(parent);
        };
        NoDelegate delegate;
        MeetingPanelWindow::Options options;
        options.screens = [] {
            return QList<ScreenArea>{{QRect(0, 0, kWidth, kHeight), QRect(0, 0, kWidth, kHeight)}};
        };
        options.pointer = [] { return QPoint(100, 100); };
        auto window = MeetingWindowView::makeWindow(model, delegate, options,
                                                    [&deps](MeetingPanelWindow&) { return std::move(deps); });
        window->resize(kWidth, kHeight);
        window->show();
        QApplication::processEvents();
        // The card opened over a transcript that grew since it last showed.
        report("large-window-meeting-blur-frame", "meeting window's templates card appearing", timeFrames([&](int) {
                   model.setShowingTemplatesEditor(false);
                   showRows(++rows);
                   model.setShowingTemplatesEditor(true);
                   window->repaint();
               }));
        report("large-window-meeting-blur-resize-frame", "meeting window's live resize under the card",
               timeFrames([&](int i) {
                   window->resize(kWidth - (i % 2), kHeight - (i % 2));
                   window->repaint();
               }));
        window->resize(kWidth, kHeight);
        QApplication::processEvents();
        report("large-window-meeting-blur-beneath-frame", "meeting window's transcript line arriving under the card",
               timeFrames([&](int) {
                   showRows(++rows);
                   QApplication::processEvents();
               }));
        window->hide();
    }
    QApplication::processEvents();

    // The minimise animation's picture of the window, as its texture takes it.
    qint64 pixels = 0;
    report("large-window-minimise-snapshot-frame", "minimise snapshot", timeFrames([&](int) {
               const QImage texture =
                   WindowSnapshot::capture(&window, 1.0).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
               pixels += texture.width();
           }));
    if (pixels == 0) {
        std::fprintf(stderr, "the window's snapshot was empty\n");
        return 1;
    }

    // The warp's frames on the processor, from the window to the pill below
    // it, the whole overlay drawn as its window's paint draws it.
    {
        double now = 0;
        setMotionClockForTesting([&] { return now; });
        const genie::GenieLayout layout =
            genie::makeGenieLayout({0, 0, double(kWidth), double(kHeight)},
                                   {kWidth / 2.0 - 40, kHeight + 100.0, 80, 28}, genie::GenieShadow::keyWindow);
        GenieRasterRenderer renderer(GenieRenderInputs{layout});
        renderer.resize(int(layout.overlay.width), int(layout.overlay.height));
        if (!renderer.loadTexture(WindowSnapshot::capture(&window, 1.0))) {
            std::fprintf(stderr, "the window's snapshot was empty\n");
            return 1;
        }
        renderer.setStartTime(0);
        qint64 drawn = 0;
        report("large-window-minimise-raster-frame", "minimise warp on the processor", timeFrames([&](int i) {
                   now = renderer.inputs().duration * (i % kFrames) / kFrames;
                   drawn += renderer.renderFrame().width();
               }));
        setMotionClockForTesting({});
        if (drawn == 0) {
            std::fprintf(stderr, "the warp drew no frame\n");
            return 1;
        }
    }

    // What the frames' freed pictures hold, and what stays once the window
    // closed and the application gave freed memory back.
    const auto framesDone = velm::bench::processMemory();
    window.hide();
    QApplication::processEvents();
    FreedMemory::returnToSystem();
    QThreadPool::globalInstance()->waitForDone();
    const auto closed = velm::bench::processMemory();
    std::printf("after the frames: %s; the window closed: %s\n", velm::bench::describeMemory(framesDone).c_str(),
                velm::bench::describeMemory(closed).c_str());
    velm::bench::benchFigure("large-window-frames-private", framesDone.privateMb(), "MB");
    velm::bench::benchFigure("large-window-closed-private", closed.privateMb(), "MB");
    return 0;
}
