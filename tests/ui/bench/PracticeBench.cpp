// Hand-run timings of the practice pieces against their budgets (not a test):
// the first keyboard of the process: its layer made on a worker, its first
// paint with its lit key (8 ms), the main thread's work meanwhile, and its
// first change (choosing, drawn here: 30 ms as any base layer); the same
// layer drawn directly (8 ms), the keyboard's base layer (30 ms), a whole
// repaint and a hover's repaint of its key (4 ms each; the first two as the
// shortcut card shows the keyboard), the copy of its layer as the card shows
// it at rest (4 ms), eight lit keys drawing a frame together (16 ms), and the
// chat scrolling a thread of 200 messages (8 ms a frame). Run with
// QT_QPA_PLATFORM=offscreen, or on a real X server.
#include "ui/kit/DelayScheduler.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"
#include "ui/onboarding/practice/OnboardingDictationChatWindow.h"
#include "ui/onboarding/practice/PcKeyboardLayout.h"
#include "ui/onboarding/practice/PcKeyboardView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include "../../support/BenchFigure.h"
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

using namespace velm;

namespace {

/// Best of `runs` timings of `work`, in milliseconds.
double best(int runs, const std::function<void()>& work)
{
    double fastest = 1e9;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        fastest = std::min(fastest, timer.nsecsElapsed() / 1e6);
    }
    return fastest;
}

/// One paint of the keyboard into `picture`; a function of its own
/// so that a profiler can count it alone
/// (valgrind --tool=callgrind --toggle-collect='*firstPaint*').
[[gnu::noinline]] void firstPaint(PcKeyboardView& keyboard, QImage& picture,
                                  QWidget::RenderFlags flags = QWidget::DrawWindowBackground)
{
    keyboard.render(&picture, QPoint(), QRegion(), flags);
}

/// The user's first change to `keyboard` (choosing) and its frame, as the
/// card shows it at `scale`; on its own for a profiler, as `firstPaint`.
[[gnu::noinline]] void firstChange(QGraphicsScene& scene, PcKeyboardView& keyboard, QImage& card, qreal scale)
{
    keyboard.setHighlightSelectable(true);
    keyboard.setDisplayScale(scale);
    QPainter p(&card);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QSizeF shown = QSizeF(card.size()) / card.devicePixelRatio();
    scene.render(&p, QRectF(QPointF(), shown), QRectF(QPointF(), shown / scale));
}

/// A frame of the keyboard with its lit keys; on its own for a profiler.
[[gnu::noinline]] void litFrame(PcKeyboardView& keyboard, QImage& frame)
{
    keyboard.render(&frame, QPoint(), QRegion(), QWidget::DrawChildren);
}

/// Processor time of this thread so far, in milliseconds.
double threadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

/// Waits for and handles the next events; the processor time that took here.
double turnMs()
{
    const double before = threadMs();
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return threadMs() - before;
}

void report(const char* what, double ms, double budget)
{
    std::printf("%-40s %8.2f ms (budget %.0f)%s\n", what, ms, budget, ms > budget ? "  OVER" : "");
    velm::bench::benchAtMost(what, ms, "ms", budget);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    OnboardingKnobs knobs;

    {
        // The first keyboard in the process, as the shortcut step shows it:
        // in a scene, unpainted while a worker makes its layer (fonts,
        // symbols and shadows all cold there), then its first paint with
        // its lit key, and later the user's first change (choosing), whose
        // layer is drawn here at the scale the card shows it.
        QGraphicsScene scene;
        auto* prepared = new PcKeyboardView(knobs);
        prepared->setHeroKeyCodes({PcKeyboardLayout::kRightSuper});
        prepared->setHeroVisible(true);
        scene.addWidget(prepared);
        QElapsedTimer making;
        making.start();
        const double mainBefore = threadMs();
        double longestTurn = 0;
        prepared->show();
        while (prepared->isPreparingBase() && making.elapsed() < 5000)
            longestTurn = std::max(longestTurn, turnMs());
        std::printf("%-40s %8.2f ms (on a worker, before the step's first paint)\n",
                    "keyboard layer made, first in process", making.nsecsElapsed() / 1e6);
        QImage picture(prepared->size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QElapsedTimer timer;
        timer.start();
        firstPaint(*prepared, picture, QWidget::DrawChildren);
        report("  then its first paint, lit key too", timer.nsecsElapsed() / 1e6, 8);
        std::printf("  (pictures from the worker used: %d, layers drawn here: %d)\n", prepared->basePicturesUsed(),
                    prepared->baseRepaints());
        // The user reads the step before changing it: the faces are laid out here meanwhile.
        while (prepared->isWarmingFaces() && making.elapsed() < 5000)
            longestTurn = std::max(longestTurn, turnMs());
        std::printf("%-40s %8.2f ms (longest turn %.2f ms)\n", "  main thread's work until then",
                    threadMs() - mainBefore, longestTurn);
        velm::bench::benchFigure("first keyboard: longest main-thread turn until its first change", longestTurn, "ms");
        QImage card(QSize(860, 436), QImage::Format_ARGB32_Premultiplied);
        card.setDevicePixelRatio(2);
        card.fill(Qt::transparent);
        const qreal choosingScale = 0.23;
        timer.start();
        firstChange(scene, *prepared, card, choosingScale);
        report("  then its first change, choosing (2x)", timer.nsecsElapsed() / 1e6, 30);
    }
    {
        // A paint that comes first draws the layer itself (fonts cold here).
        PcKeyboardView direct(knobs);
        direct.show();
        QImage picture(direct.size(), QImage::Format_ARGB32_Premultiplied);
        QElapsedTimer timer;
        timer.start();
        firstPaint(direct, picture);
        report("keyboard layer drawn directly, first here", timer.nsecsElapsed() / 1e6, 8);
    }

    // The shortcut step shows the keyboard in a scene scaled to its card:
    // choosing, the whole keyboard in a 218 by 430 point area (about 0.23),
    // resting, at most full size and cropped to the area. The app never draws
    // it at full size at 2x, so the layer and repaint rows draw it as the
    // card shows it while choosing (at 2x); the full-size figures are printed
    // beside them, without a budget.
    const QSizeF area(430, 218);
    const qreal shownScale = std::min((area.height() - 24) / PcKeyboardLayout::kSize.height(),
                                      (area.width() - 24) / PcKeyboardLayout::kSize.width());
    QGraphicsScene shownScene;
    auto* shown = new PcKeyboardView(knobs);
    shown->setHighlightSelectable(true);
    shownScene.addWidget(shown);
    shown->show();
    QImage card((area * 2).toSize(), QImage::Format_ARGB32_Premultiplied);
    card.setDevicePixelRatio(2);
    qreal scale = shownScale;
    auto paintShown = [&] {
        card.fill(Qt::transparent);
        QPainter p(&card);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        // The keyboard's corner 12 points into the card, as the page places it.
        const QPointF corner(PcKeyboardView::kMargin - 12 / scale, PcKeyboardView::kMargin - 12 / scale);
        shownScene.render(&p, QRectF(QPointF(), area), QRectF(corner, area / scale));
    };
    shown->setDisplayScale(scale);
    paintShown();
    int shownRun = 0;
    report("keyboard base layer (2x)",
           best(10,
                [&] {
                    // A new scale each run, as while the card glides: choosing, it changes every border.
                    scale = shownScale * (1.0 - 0.001 * ++shownRun);
                    shown->setDisplayScale(scale);
                    paintShown();
                }),
           30);
    const int shownRepaintsBefore = shown->baseRepaints();
    report("keyboard repaint, layer cached (2x)", best(20, paintShown), 4);
    std::printf("(base layer painted %d times during the cached runs)\n", shown->baseRepaints() - shownRepaintsBefore);

    PcKeyboardView keyboard(knobs);
    keyboard.setHighlightSelectable(true);
    keyboard.show();
    QImage target(keyboard.size() * 2, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(2);
    auto paint = [&] { keyboard.render(&target, QPoint(), QRegion(), QWidget::DrawWindowBackground); };
    paint();
    int run = 0;
    const double fullLayer = best(10, [&] {
        keyboard.setDisplayScale(1.0 - 0.001 * ++run);
        paint();
    });
    std::printf("%-40s %8.2f ms (not shown so by the app)\n", "  full size: base layer (2x)", fullLayer);
    velm::bench::benchFigure("keyboard base layer, full size (2x)", fullLayer, "ms");
    const double fullRepaint = best(20, paint);
    std::printf("%-40s %8.2f ms (not shown so by the app)\n", "  full size: repaint, layer cached (2x)", fullRepaint);
    velm::bench::benchFigure("keyboard repaint, layer cached, full size (2x)", fullRepaint, "ms");
    {
        // A hover repaints its key only, over the cached layer.
        quint16 hovered = PcKeyboardLayout::kRightSuper;
        for (quint16 code = 0; code < 128; ++code)
            if (keyboard.isClickable(code) && !keyboard.keyRectInWidget(code).isEmpty()) {
                hovered = code;
                break;
            }
        const QPointF at = keyboard.keyRectInWidget(hovered).center();
        QMouseEvent move(QEvent::MouseMove, at, keyboard.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&keyboard, &move);
        // Its grow animation run to the end: the key drawn at full size.
        QElapsedTimer growing;
        growing.start();
        while (growing.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const QRegion changed(keyboard.hoverRepaintRect(hovered));
        if (keyboard.hoveredKey() != hovered)
            std::printf("(no key took the hover)\n");
        report("keyboard hover repaint, layer cached (2x)",
               best(20, [&] { keyboard.render(&target, QPoint(), changed, QWidget::DrawWindowBackground); }), 4);
        QMouseEvent leave(QEvent::MouseMove, QPointF(1, 1), keyboard.mapToGlobal(QPointF(1, 1)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&keyboard, &leave);
    }
    // What a repaint copies: the layer's picture at 2 pixels per point, one
    // to one, blended over what lies beneath (keys are translucent and
    // shadowed, the card shows through: no opaque copy). Resting, the card
    // shows the keyboard at most at full size, cropped to its 430 by 218
    // point area; the whole full-size copy is printed beside it.
    const QImage layer = keyboard.baseLayer(2).render();
    QImage shownArea((area * 2).toSize(), QImage::Format_ARGB32_Premultiplied);
    shownArea.setDevicePixelRatio(2);
    shownArea.fill(Qt::transparent);
    const QPointF shownCorner = keyboard.keyRectInWidget(PcKeyboardLayout::kRightSuper).center() - QPointF(215, 109);
    report("keyboard layer copy, as the card shows it (2x)",
           best(20,
                [&] {
                    QPainter p(&shownArea);
                    p.drawImage(-shownCorner, layer);
                }),
           4);
    const double fullBlit = best(20, [&] {
        QPainter p(&target);
        p.drawImage(0, 0, layer);
    });
    std::printf("%-40s %8.2f ms (not shown so by the app)\n", "  full size: blitting the layer", fullBlit);
    velm::bench::benchFigure("keyboard layer blit, full size (2x)", fullBlit, "ms");

    const QSet<quint16> eight{0, 1, 2, 3, 4, 5, 6, 7};
    keyboard.setPressedKeyCodes(eight);
    app.processEvents();
    report("eight lit keys, one frame (2x)",
           best(20,
                [&] {
                    QImage frame(keyboard.size() * 2, QImage::Format_ARGB32_Premultiplied);
                    frame.setDevicePixelRatio(2);
                    litFrame(keyboard, frame);
                }),
           16);

    OnboardingDictationChatWindow chat(knobs, DelayScheduler::qtTimers());
    chat.resize(420, OnboardingDictationChatWindow::kCardHeight);
    chat.show();
    for (int i = 0; i < 200; ++i) {
        chat.setDraft(
            QStringLiteral("Message %1 of a long practice thread, long enough to wrap onto a second line.").arg(i));
        chat.send();
    }
    app.processEvents();
    QScrollBar* bar = chat.scrollArea().verticalScrollBar();
    QImage frame(chat.size() * 2, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(2);
    int step = 0;
    report("chat scroll frame, 200 messages (2x)",
           best(30,
                [&] {
                    bar->setValue((step += 37) % std::max(1, bar->maximum()));
                    chat.render(&frame, QPoint(), QRegion(), QWidget::DrawChildren);
                }),
           8);
    return 0;
}
