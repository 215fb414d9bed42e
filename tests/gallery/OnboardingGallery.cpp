// The onboarding kit in the gallery: aurora, buttons, surfaces, permission
// rows, the mini pill, a page entering and the wordmark, light and dark.
// Timed states are reached on a hand-stepped animation clock.
#include "ViewGallery.h"

#include "platform/fake/ScriptedMotionPreference.h"
#include "ui/aurora/AuroraCpuRenderer.h"
#include "ui/aurora/AuroraModel.h"
#include "ui/aurora/AuroraView.h"
#include "ui/kit/KitColors.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/onboarding/kit/AuroraEdgeGlow.h"
#include "ui/onboarding/kit/OnboardingContinueButton.h"
#include "ui/onboarding/kit/OnboardingGlassSurface.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"
#include "ui/onboarding/kit/OnboardingMiniPill.h"
#include "ui/onboarding/kit/OnboardingPermissionCard.h"
#include "ui/onboarding/kit/OnboardingSecondaryButton.h"
#include "ui/onboarding/kit/OnboardingSmallButton.h"
#include "ui/onboarding/kit/OnboardingStepEntrance.h"
#include "ui/onboarding/kit/OnboardingSurfaces.h"
#include "ui/onboarding/kit/VelmorandineWordmark.h"

#include "../ui/kit/ManualScheduler.h"
#include "../ui/onboarding/ManualAnimationDriver.h"

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTest>
#include <QVBoxLayout>

namespace velm::gallery {

namespace {

// Judges by the widget's own palette and not by the scheme being rendered, so a widget must have
// its palette before it paints.
bool isDark(const QWidget& w)
{
    return colorSchemeOf(w.palette()) == ColorScheme::dark;
}

/// The processor aurora at a fixed time (three seconds in) over the window colour.
class AuroraSample : public QWidget {
public:
    // The knobs are kept by reference and must outlive the sample. toned is passed on to the
    // glow's config, while keycap switches to another glow shape and draws a key around it.
    AuroraSample(OnboardingKnobs& knobs, QSize size, bool toned, bool keycap)
        : m_knobs(knobs), m_toned(toned), m_keycap(keycap)
    {
        setFixedSize(size);
    }

protected:
    // Replays the aurora from its start on every paint. Model, config and time steps are made
    // afresh, so repeated paints at the same size and palette go through the same sequence instead
    // of moving on with the wall clock.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), palette().color(QPalette::Window));
        AuroraConfig config = AuroraEdgeGlow::makeConfig(m_knobs, isDark(*this), m_toned, false);
        if (m_keycap) {
            // A glow rising from a pill under the key's face.
            config.pillCenter = {0.5f, -0.05f};
            // Read as a centre and half extents, the pill spans 0.05 to 0.95 across and -0.15 to
            // 0.05 along the other axis, so most of it lies beyond the edge and only the glow
            // around it reaches the key.
            config.pillHalf = {0.45f, 0.1f};
            config.edgeReach = 0.9f;
            config.alpha = 0.8f;
        }
        AuroraModel model(0);
        model.apply(AuroraView::withAppearancePalette(config, isDark(*this)), false, 0);
        // Asks the painter's device and not the widget, so a paint into an image with another
        // pixel ratio gets a frame of matching sharpness.
        const qreal dpr = p.device()->devicePixelRatioF();
        // The renderer picks its own image size from the wanted one, and the two may differ. That
        // is why the frame is later drawn into the full rectangle with smooth scaling.
        const QSize pixels = AuroraCpuRenderer::imageSize((QSizeF(size()) * dpr).toSize());
        AuroraUniforms u{};
        // Steps the model through about 180 frames of a sixtieth of a second, as a running view
        // would, instead of jumping to three seconds. Each pass overwrites u, so only the last
        // state is rendered.
        for (double t = 1.0 / 60; t <= 3.0; t += 1.0 / 60)
            u = model.advance(t, float(pixels.width()), float(pixels.height()));
        const QImage frame = AuroraCpuRenderer::render(u, pixels);
        QPainterPath clip;
        if (m_keycap) {
            // Inset by 2 pixels, which leaves room for the outline inside the widget. The same
            // path serves as clip, as face and as outline.
            clip.addRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 8, 8);
            p.setClipPath(clip);
            // The face goes down before the frame, so the glow lies on top of it.
            p.fillPath(clip, isDark(*this) ? QColor(40, 40, 44) : QColor(252, 252, 253));
        }
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(rect()), frame);
        if (m_keycap) {
            // The outline is centred on the path, so with the clip still set its outer half would
            // be cut off.
            p.setClipping(false);
            p.setPen(QPen(isDark(*this) ? whiteAt(0.15) : blackAt(0.15), 0.5));
            p.drawPath(clip);
            p.setPen(palette().color(QPalette::WindowText));
            QFont f = font();
            f.setPixelSize(13);
            p.setFont(f);
            p.drawText(rect(), Qt::AlignCenter, QStringLiteral("A"));
        }
    }

private:
    OnboardingKnobs& m_knobs;
    bool m_toned;
    bool m_keycap;
};

/// A colourful picture made here: a sky over two hills.
QImage landscape()
{
    // The pixels are uninitialised at first; the sky fills the whole image before anything else is
    // drawn.
    QImage image(480, 240, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 240);
    sky.setColorAt(0, QColor(96, 140, 220));
    sky.setColorAt(1, QColor(250, 200, 150));
    p.fillRect(image.rect(), sky);
    p.setBrush(QColor(70, 130, 90));
    p.setPen(Qt::NoPen);
    // Both hills run past the picture and show only their tops. This one covers y 150 to 370 in an
    // image 240 high, so 90 pixels remain; the second is drawn later and covers it where they
    // overlap, from x 200 to 300.
    p.drawEllipse(QRectF(-120, 150, 420, 220));
    p.setBrush(QColor(50, 100, 80));
    p.drawEllipse(QRectF(200, 170, 420, 220));
    return image;
}

/// A busy background for the glass surfaces.
class StripesBackdrop : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Window));
        // Twelve stripes, 12 pixels wide and 24 apart, take these colours in turn: stripe 4 starts
        // at x 96 and gets the second one, as 4 % 3 is 1. The window colour shows in the gaps, and
        // the last stripe ends at 276.
        const QColor colours[] = {QColor(230, 90, 90), QColor(90, 170, 230), QColor(240, 200, 80)};
        for (int i = 0; i < 12; ++i)
            p.fillRect(QRect(i * 24, 0, 12, height()), colours[i % 3]);
    }
};

// Puts a widget into its hover state without moving the real pointer. sendEvent delivers at once,
// so the widget has handled the event when this returns.
void enter(QWidget& w)
{
    const QPointF centre = QRectF(w.rect()).center();
    QEnterEvent event(centre, centre, w.mapToGlobal(centre));
    QApplication::sendEvent(&w, &event);
}

/// A host laying out `widgets` in a column with padding.
std::unique_ptr<QWidget> column(const QList<QWidget*>& widgets, int width, int spacing = 10)
{
    // Adding the widgets to the layout makes the host their parent. Callers may therefore pass
    // bare pointers from new, and must not delete them or use them after the host is gone.
    auto host = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(host.get());
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(spacing);
    for (QWidget* w : widgets)
        layout->addWidget(w);
    // The width is fixed before the height is worked out, because word-wrapped labels need to know
    // their width to tell how tall they are.
    host->setFixedWidth(width);
    host->adjustSize();
    return host;
}

} // namespace

// Shoots the kit one component at a time. The knobs, the motion preference and the animation
// driver are shared by all blocks and declared first, so they outlive the widgets that use them.
void renderOnboardingViews(ColorScheme scheme, const Shooter& shoot)
{
    OnboardingKnobs knobs;
    const bool dark = scheme == ColorScheme::dark;
    // Full motion, on a hand-stepped clock: entrances, swaps and the wave are
    // caught part way.
    ScriptedMotionPreference fullMotion(true);
    ReducedMotion::shared().setSource(&fullMotion);
    // Animations move when advanceBy is called, with the time in milliseconds, so a state part way
    // through is the same on each run and costs no waiting.
    test::ManualAnimationDriver driver;

    {
        AuroraSample glow(knobs, QSize(480, 300), false, false), toned(knobs, QSize(480, 300), true, false);
        shoot(QStringLiteral("onboarding-aurora"), QStringLiteral("edge-glow"), glow);
        shoot(QStringLiteral("onboarding-aurora"), QStringLiteral("edge-glow-toned"), toned);
        AuroraSample key(knobs, QSize(56, 56), false, true);
        shoot(QStringLiteral("onboarding-aurora"), QStringLiteral("keycap"), key);
    }
    {
        // No layout surrounds these buttons, so each is given its preferred size by hand.
        auto make = [&](const QString& title) {
            auto* b = new OnboardingContinueButton(knobs, title);
            b->resize(b->sizeHint());
            return b;
        };
        std::unique_ptr<OnboardingContinueButton> rest(make(QStringLiteral("Continue")));
        shoot(QStringLiteral("onboarding-continue"), QStringLiteral("rest"), *rest);
        rest->setSealColor(OnboardingPermissionCard::accentColor(knobs, dark, 0));
        // The hint is asked for again because the seal may change the room the button needs.
        rest->resize(rest->sizeHint());
        shoot(QStringLiteral("onboarding-continue"), QStringLiteral("seal"), *rest);
        std::unique_ptr<OnboardingContinueButton> hover(make(QStringLiteral("Continue")));
        hover->show();
        enter(*hover);
        shoot(QStringLiteral("onboarding-continue"), QStringLiteral("hover"), *hover);
        // The button is held down while 200 ms of animation pass and the picture is taken. The
        // release comes after the shot, so the press is not left open.
        QTest::mousePress(hover.get(), Qt::LeftButton, {}, hover->rect().center());
        driver.advanceBy(200);
        shoot(QStringLiteral("onboarding-continue"), QStringLiteral("pressed"), *hover);
        QTest::mouseRelease(hover.get(), Qt::LeftButton, {}, hover->rect().center());
        std::unique_ptr<OnboardingContinueButton> disabled(make(QStringLiteral("Continue")));
        disabled->setEnabled(false);
        shoot(QStringLiteral("onboarding-continue"), QStringLiteral("disabled"), *disabled);
        std::unique_ptr<OnboardingContinueButton> swap(make(QStringLiteral("Continue")));
        // Reserves room for the longer title before the button is resized, so the swap can run
        // without a change of width.
        swap->setSizingTitle(QStringLiteral("Start dictating"));
        swap->resize(swap->sizeHint());
        // This button is shown and animated before shoot gets to see it, so it needs the scheme's
        // palette already now.
        swap->setPalette(paletteFor(scheme));
        swap->show();
        swap->setTitle(QStringLiteral("Start dictating"));
        // The new title was set while the button was visible, and 100 ms later old and new are
        // caught part way through the swap.
        driver.advanceBy(100);
        shoot(QStringLiteral("onboarding-continue"), QStringLiteral("title-swap-half"), *swap);
        swap->hide();
        hover->hide();
    }
    {
        auto small = [&](const QString& title) {
            auto* b = new OnboardingSmallButton(knobs, title);
            b->resize(b->sizeHint());
            return std::unique_ptr<OnboardingSmallButton>(b);
        };
        auto rest = small(QStringLiteral("Allow"));
        shoot(QStringLiteral("onboarding-small-button"), QStringLiteral("rest"), *rest);
        // A second button, so the resting one carries no trace of hover or press. The order is the
        // same as for the continue button: show, enter, press, step the clock, shoot, release.
        auto hover = small(QStringLiteral("Allow"));
        hover->show();
        enter(*hover);
        shoot(QStringLiteral("onboarding-small-button"), QStringLiteral("hover"), *hover);
        QTest::mousePress(hover.get(), Qt::LeftButton, {}, hover->rect().center());
        driver.advanceBy(200);
        shoot(QStringLiteral("onboarding-small-button"), QStringLiteral("pressed"), *hover);
        QTest::mouseRelease(hover.get(), Qt::LeftButton, {}, hover->rect().center());
        hover->hide();
        auto disabled = small(QStringLiteral("Open Settings"));
        disabled->setEnabled(false);
        shoot(QStringLiteral("onboarding-small-button"), QStringLiteral("disabled"), *disabled);

        OnboardingSecondaryButton secondary(QStringLiteral("Skip for now"));
        secondary.resize(secondary.sizeHint());
        shoot(QStringLiteral("onboarding-secondary-button"), QStringLiteral("rest"), secondary);
        secondary.show();
        enter(secondary);
        shoot(QStringLiteral("onboarding-secondary-button"), QStringLiteral("hover"), secondary);
        secondary.hide();
        OnboardingSecondaryButton off(QStringLiteral("Skip for now"));
        off.resize(off.sizeHint());
        off.setEnabled(false);
        shoot(QStringLiteral("onboarding-secondary-button"), QStringLiteral("disabled"), off);
    }
    {
        auto label = [](const QString& text) {
            auto* l = new QLabel(text);
            l->setWordWrap(true);
            return l;
        };
        for (bool picture : {false, true}) {
            // Created without a parent; column() takes it over, and it goes with the host at the
            // end of the pass.
            auto* container = new OnboardingMainContainer;
            auto* layout = new QVBoxLayout(container);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(label(QStringLiteral("Practise a dictation here. Press the shortcut and speak.")));
            container->setMinimumHeight(120);
            if (picture) {
                container->setBackgroundImageName(QStringLiteral("practice"));
                // The picture is painted by landscape(), so this state doesn't depend on an image
                // file being found.
                container->setBackgroundImage(landscape());
                container->setBackgroundImageZoom(1.2);
            }
            auto host = column({container}, 420);
            shoot(QStringLiteral("onboarding-container"), picture ? QStringLiteral("picture") : QStringLiteral("plain"),
                  *host);
        }
        auto* card = new OnboardingCard;
        auto* cardLayout = new QHBoxLayout(card);
        cardLayout->setContentsMargins(0, 0, 0, 0);
        cardLayout->addWidget(new OnboardingIconChip(QStringLiteral("mic.fill"), QColor(0xE5, 0x48, 0x4D), 24));
        cardLayout->addWidget(label(QStringLiteral("A card of the onboarding")));
        auto hostCard = column({card}, 420);
        shoot(QStringLiteral("onboarding-card"), QStringLiteral("rest"), *hostCard);

        QWidget chips;
        auto* row = new QHBoxLayout(&chips);
        row->setContentsMargins(10, 10, 10, 10);
        row->addWidget(new OnboardingIconChip(QStringLiteral("mic.fill"), QColor(0xE5, 0x48, 0x4D), 24));
        row->addWidget(new OnboardingIconChip(QStringLiteral("accessibility"), QColor(0x3B, 0x82, 0xF6), 24));
        row->addWidget(new OnboardingIconChip(QStringLiteral("speaker.wave.2.fill"), QColor(0x8B, 0x5C, 0xF6), 32));
        row->addWidget(new OnboardingIconChip(QStringLiteral("checkmark.seal.fill"), QColor(0x22, 0xA0, 0x6B), 42));
        chips.adjustSize();
        shoot(QStringLiteral("onboarding-icon-chip"), QStringLiteral("rest"), chips);

        for (bool blur : {false, true}) {
            StripesBackdrop backdrop;
            backdrop.setPalette(paletteFor(scheme));
            backdrop.resize(300, 110);
            auto* surface = new OnboardingGlassSurface(knobs, 14, false, blur, &backdrop);
            auto* inner = new QVBoxLayout(surface);
            // Adds the padding to the surface's own margins instead of replacing them, so the room
            // the surface keeps for itself is respected.
            inner->setContentsMargins(surface->contentsMargins() + QMargins(14, 10, 14, 10));
            inner->addWidget(label(QStringLiteral("Glass surface")));
            surface->setGeometry(30, 20, 240, 70);
            backdrop.show();
            // Comes after the surface has its place and the backdrop is shown, so that what it
            // takes up are the stripes behind its final position. A later move would need another
            // refresh.
            surface->refreshBackdrop();
            shoot(QStringLiteral("onboarding-glass"), blur ? QStringLiteral("blurred") : QStringLiteral("plain"),
                  backdrop);
            backdrop.hide();
        }
    }
    {
        struct State {
            const char* name;
            bool granted, denied, showsButton;
            const char* status;
        };
        // Four states of the row. The first three differ in the granted and denied flags and keep
        // the button; the last has neither flag and no button, and shows a status text instead.
        const State states[] = {{"granted", true, false, true, nullptr},
                                {"asking", false, false, true, nullptr},
                                {"denied", false, true, true, nullptr},
                                {"status", false, false, false, "Not needed on this desktop"}};
        for (const State& s : states) {
            OnboardingPermissionRow row{QStringLiteral("Microphone"), QStringLiteral("So Velmorandine can hear you."),
                                        QStringLiteral("mic.fill"), QColor(0xE5, 0x48, 0x4D)};
            row.granted = s.granted;
            row.denied = s.denied;
            row.showsButton = s.showsButton;
            // The view makes this a comparison of text; two plain char pointers would be compared
            // by address. Only the "status" row is marked optional.
            row.optional = std::string_view(s.name) == "status";
            // The status is left untouched for a null pointer, so the other three rows keep their
            // default.
            if (s.status)
                row.status = QString::fromUtf8(s.status);
            auto* card = new OnboardingPermissionCard(knobs, row);
            card->setPalette(paletteFor(scheme));
            card->setRow(row);
            auto host = column({card}, 460);
            shoot(QStringLiteral("onboarding-permission"), QString::fromLatin1(s.name), *host);
        }
    }
    {
        OnboardingMiniPill idle;
        shoot(QStringLiteral("onboarding-mini-pill"), QStringLiteral("idle"), idle);
        OnboardingMiniPill recording;
        recording.show();
        recording.setRecording(true);
        // Fixed levels in place of a microphone, so the wave starts from the same bars on each
        // run. The 1200 ms that follow let it move before the picture.
        recording.setSamples({4, 12, 18, 9, 14, 2});
        driver.advanceBy(1200);
        shoot(QStringLiteral("onboarding-mini-pill"), QStringLiteral("recording"), recording);
        recording.hide();
    }
    {
        // A page entering: three moments of the stagger.
        for (int moment : {100, 200, 400}) {
            // A new page for each moment, so the times count from that page's own start. On one
            // shared page the steps would add up to 100, 300 and 700.
            QWidget page;
            page.setPalette(paletteFor(scheme));
            auto* layout = new QVBoxLayout(&page);
            layout->setContentsMargins(16, 16, 16, 16);
            QList<QWidget*> elements;
            for (int i = 0; i < 3; ++i) {
                OnboardingPermissionRow row{QStringLiteral("Permission %1").arg(i + 1),
                                            QStringLiteral("What it is for."), QStringLiteral("checkmark.seal.fill"),
                                            QColor(0x3B, 0x82, 0xF6)};
                // Matches the card's place in the column, which is also its place in the stagger
                // below.
                row.index = i;
                elements << new OnboardingPermissionCard(knobs, row);
            }
            elements << new OnboardingContinueButton(knobs, QStringLiteral("Continue"));
            for (int i = 0; i < elements.size(); ++i) {
                // Indices 0 to 2 are the cards, which fill the width; index 3 is the continue
                // button, centred at its own size.
                layout->addWidget(elements[i], 0, i == 3 ? Qt::AlignHCenter : Qt::Alignment());
                // Set up before the page is shown, so the elements begin from their hidden start.
                // The index sets the order in which they come in.
                OnboardingStepEntrance::stepEntrance(elements[i], i);
            }
            page.resize(440, 300);
            page.show();
            driver.advanceBy(moment);
            shoot(QStringLiteral("onboarding-entrance"), QStringLiteral("%1ms").arg(moment), page);
            page.hide();
        }
    }
    {
        // A second manual clock next to the animation driver: this one drives the wordmark's
        // scheduled steps, the driver the motion between them. It is declared before the wordmarks
        // because one of them keeps a pointer to it.
        test::ManualScheduler clock;
        VelmorandineWordmark rest(knobs, {QStringLiteral("Velmorandine"), 4, 56.0, false, true});
        rest.resize(rest.sizeHint());
        shoot(QStringLiteral("onboarding-wordmark"), QStringLiteral("rest"), rest);
        // Differs from the resting wordmark in the fourth field, which turns the cycle on, and in
        // being given the clock.
        VelmorandineWordmark cycling(knobs, {QStringLiteral("Velmorandine"), 4, 56.0, true, true}, nullptr, &clock);
        cycling.resize(cycling.sizeHint());
        cycling.setPalette(paletteFor(scheme));
        cycling.show();
        // The scheduler goes first, so that the next step of the cycle is due and starts its
        // animation; the driver then carries that animation 300 ms in. In the other order the
        // driver would have nothing to move yet.
        clock.advance(0.9);
        driver.advanceBy(300);
        shoot(QStringLiteral("onboarding-wordmark"), QStringLiteral("mid-cycle"), cycling);
        cycling.hide();
    }
    // fullMotion ends with this function, so the shared object must let go of it first.
    ReducedMotion::shared().setSource(nullptr);
}

} // namespace velm::gallery
