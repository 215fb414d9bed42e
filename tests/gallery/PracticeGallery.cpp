// The onboarding's practice pieces in the gallery: the drawn keyboard and
// the practice chat, light and dark. Timed states are reached on hand clocks.
#include "PracticeGallery.h"

#include "platform/fake/ScriptedMotionPreference.h"
#include "platform/linux/XkbKeyboardLayout.h"
#include "ui/motion/MotionClock.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"
#include "ui/onboarding/practice/PcKeyboardLayout.h"
#include "ui/onboarding/practice/PcKeyboardView.h"
#include "ui/onboarding/practice/OnboardingDictationChatWindow.h"
#include "ui/onboarding/practice/OnboardingKeycap.h"

#include "../ui/kit/ManualScheduler.h"
#include "../ui/onboarding/ManualAnimationDriver.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <memory>

namespace velm::gallery {

namespace {

namespace Layout = PcKeyboardLayout;

/// The keyboard scaled onto some of its keys, as the flow zooms it.
class ZoomedKeyboard : public QWidget {
public:
    // Holds the keyboard by reference, so it must outlive this widget, while the key set is
    // copied. The fixed size is what paintEvent() fits the keys into.
    ZoomedKeyboard(PcKeyboardView& keyboard, const QSet<quint16>& keys, QSize size)
        : m_keyboard(keyboard), m_keys(keys)
    {
        setFixedSize(size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The keyboard is not a child of this widget and so inherits no palette from it. Handing
        // it over at each paint keeps both in the same colours.
        m_keyboard.setPalette(palette());
        QPainter p(this);
        const QRectF focus = Layout::unionFrame(m_keys).adjusted(-40, -30, 40, 30);
        // The smaller ratio wins, so the padded keys fit both ways. For example, a focus of 180 by
        // 125 in a 360 by 200 widget gives min(2.0, 1.6) = 1.6, and the spare width stays at the
        // sides.
        const qreal zoom = std::min(width() / focus.width(), height() / focus.height());
        // Painter transforms reach a point in reverse order: the last translate moves the centre
        // of the keys to the origin, the scale enlarges around it, and this one puts it in the
        // middle of the widget. kMargin is added because the key frames do not include the view's
        // margin. Swapping the steps would move the keys off centre.
        p.translate(width() / 2.0, height() / 2.0);
        p.scale(zoom, zoom);
        p.translate(-focus.center() - QPointF(PcKeyboardView::kMargin, PcKeyboardView::kMargin));
        // DrawChildren alone leaves out the window background flag, so the keyboard does not fill
        // its own background over this widget. The empty region means the whole keyboard is drawn,
        // and the painter cuts it at the widget's edge.
        m_keyboard.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    }

private:
    PcKeyboardView& m_keyboard;
    QSet<quint16> m_keys;
};

/// One keycap of every face kind in a row.
class KeycapStrip : public QWidget {
public:
    KeycapStrip()
    {
        // Starts with the 16 at the left and the 16 at the right, then adds each key with its gap
        // of 7. The sums must match those in paintEvent(), or the last caps are cut off. The
        // height of 100 is 16 + 68 + 16.
        qreal width = 32;
        for (const OnboardingKeyShape& keySpec : specs())
            width += Layout::keyWidth(keySpec.units) + 7;
        setFixedSize(int(width), 100);
    }

protected:
    /// A key of every face kind a PC keyboard draws.
    static QList<OnboardingKeyShape> specs()
    {
        QList<OnboardingKeyShape> keys;
        // The result of keySpec() is dereferenced directly, so a code added here must have a spec
        // in the layout.
        for (quint16 code : {53, 122, 18, 33, 0, 3, 51, 57, 56, 59, 123, 117})
            keys.append(*Layout::keySpec(code));
        return keys;
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The scheme is read from the palette at paint time, so the same strip can be drawn light
        // or dark without being told which.
        const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
        qreal x = 16;
        for (const OnboardingKeyShape& keySpec : specs()) {
            const qreal w = Layout::keyWidth(keySpec.units);
            const qreal h = 68;
            KeycapLook look;
            look.dark = dark;
            look.emphasized = true;
            OnboardingKeycap::paint(p, QRectF(x, 16, w, h), keySpec, look);
            x += w + 7;
        }
    }
};

} // namespace

// Installs process-wide test sources, the motion preference and the motion clock, and takes them
// out again at the end. Both reach into locals of this function, so a return added in between
// would have to remove them too. The hand clock counts milliseconds and is divided for the motion
// clock: 1300 becomes 1.3.
void shootPractice(const ShootFunction& shoot, ColorScheme)
{
    ScriptedMotionPreference fullMotion(true);
    ReducedMotion::shared().setSource(&fullMotion);
    test::ManualAnimationDriver animations;
    // The auroras follow the same hand clock.
    setMotionClockForTesting([&animations] { return animations.elapsed() / 1000.0; });
    OnboardingKnobs knobs;
    {
        PcKeyboardView keyboard(knobs);
        keyboard.setHighlightSelectable(true);
        shoot(QStringLiteral("practice-keyboard"), QStringLiteral("choosing"), keyboard);
        keyboard.setPressedKeyCodes({Layout::kLeftSuper});
        // Time moves only by hand here, so the press gets its 300 ms without a real wait and the
        // picture comes out at the same moment in every run.
        animations.advanceBy(300);
        shoot(QStringLiteral("practice-keyboard"), QStringLiteral("choosing-modifier-held"), keyboard);
    }
    // The caps of other XKB layouts (the key left of Z where they need it).
    for (const char* layout : {"de", "fr"}) {
        const auto xkb = XkbKeyboardLayout::fromNames({{}, QStringLiteral("pc105"), QString::fromLatin1(layout)});
        // A layout that cannot be loaded on this machine is skipped with its picture, and the run
        // goes on.
        if (!xkb->isAvailable())
            continue;
        // The legends belong to the layout namespace, not to one keyboard, so they are set before
        // the keyboard is built.
        Layout::setLegends(Layout::legendsOf(*xkb));
        PcKeyboardView keyboard(knobs);
        keyboard.setHighlightSelectable(true);
        shoot(QStringLiteral("practice-keyboard"), QStringLiteral("choosing-%1").arg(QLatin1String(layout)), keyboard);
    }
    // Without this the keyboards below would still carry the legends of the last layout loaded.
    Layout::setLegends({});
    {
        PcKeyboardView keyboard(knobs);
        keyboard.setHeroKeyCodes({Layout::kRightSuper});
        keyboard.setHeroVisible(true);
        keyboard.show();
        (void)QTest::qWaitForWindowExposed(&keyboard); // the lit keys' auroras run only on an exposed window
        // Declared after the keyboard it refers to, so it is destroyed first. The keyboard is the
        // window on screen, but the pictures are taken of this zoomed copy.
        ZoomedKeyboard zoom(keyboard, {Layout::kRightSuper}, QSize(360, 200));
        animations.advanceBy(300);
        shoot(QStringLiteral("practice-keyboard"), QStringLiteral("zoom-hero"), zoom);
        keyboard.setPressedKeyCodes({Layout::kRightSuper});
        animations.advanceBy(400);
        shoot(QStringLiteral("practice-keyboard"), QStringLiteral("held"), zoom);
        // The key is let go before the lock-in starts, so the held look does not mix into the
        // ring's picture.
        keyboard.setPressedKeyCodes({});
        keyboard.setLockInGeneration(1);
        animations.advanceBy(150); // the ring in full, starting to swell
        shoot(QStringLiteral("practice-keyboard"), QStringLiteral("lock-in-half"), zoom);
        keyboard.hide();
    }
    {
        PcKeyboardView keyboard(knobs);
        keyboard.setHeroKeyCodes({Layout::kControl, Layout::kLeftAlt});
        keyboard.setHeroVisible(true);
        keyboard.setHoldingSelectionGlow(true);
        keyboard.show();
        (void)QTest::qWaitForWindowExposed(&keyboard); // the lit keys' auroras run only on an exposed window
        ZoomedKeyboard zoom(keyboard, {Layout::kControl, Layout::kLeftAlt}, QSize(420, 200));
        animations.advanceBy(400);
        shoot(QStringLiteral("practice-keyboard"), QStringLiteral("zoom-shortcut"), zoom);
        keyboard.hide();
    }
    {
        KeycapStrip strip;
        shoot(QStringLiteral("practice-keycaps"), QStringLiteral("faces"), strip);
    }

    // The chat runs on two hand clocks, this scheduler for its delayed steps and the animation
    // driver for movement. Advancing one does not advance the other, which is why the states below
    // often move both.
    test::ManualScheduler clock;
    auto makeChat = [&] {
        auto chat = std::make_unique<OnboardingDictationChatWindow>(knobs, clock);
        chat->setDictationKeyName(QStringLiteral("Right Super"));
        chat->resize(420, OnboardingDictationChatWindow::kCardHeight);
        chat->show();
        (void)QTest::qWaitForWindowExposed(chat.get());
        // Lets steps that are already due run, with no time passing, before the caller changes the
        // chat.
        clock.advance(0);
        return chat;
    };
    {
        auto chat = makeChat();
        shoot(QStringLiteral("practice-chat"), QStringLiteral("first"), *chat);
    }
    {
        auto chat = makeChat();
        chat->setDraft(QStringLiteral("Pretty good, thanks! Busy morning."));
        chat->send();
        clock.advance(1.3);
        // The second message goes the dictated way: landed flag, draft and beat are set before
        // send(), where the first one had only a draft.
        chat->setDictationLanded(true);
        chat->setDraft(QStringLiteral("Testing the new dictation shortcut right now."));
        chat->setDictationBeat(1);
        chat->send();
        clock.advance(1.3);
        animations.advanceBy(600);
        shoot(QStringLiteral("practice-chat"), QStringLiteral("two-exchanges"), *chat);
        // Continues with the same chat, so the hint appears below the two exchanges already
        // pictured.
        chat->setCoachBeat(1);
        clock.advance(0.7);
        animations.advanceBy(600);
        shoot(QStringLiteral("practice-chat"), QStringLiteral("coach-hint"), *chat);
    }
    {
        auto chat = makeChat();
        chat->setDictationLanded(true);
        chat->setDraft(QStringLiteral("Hello from my voice, this landed in the field."));
        chat->setDictationBeat(1);
        clock.advance(0);
        animations.advanceBy(200);
        shoot(QStringLiteral("practice-chat"), QStringLiteral("dictated-blink"), *chat);
    }
    {
        auto chat = makeChat();
        // Six sends, each with its own 1.3 on the scheduler, make the thread long enough to
        // scroll.
        for (int i = 0; i < 6; ++i) {
            chat->setDraft(QStringLiteral("Message number %1 of a long thread").arg(i + 1));
            chat->send();
            clock.advance(1.3);
        }
        clock.advance(1);
        animations.advanceBy(600);
        QScrollBar* bar = chat->scrollArea().verticalScrollBar();
        // The maximum is known only once the messages are in. Half of it puts the view mid-thread,
        // with content above and below.
        bar->setValue(bar->maximum() / 2);
        animations.advanceBy(150);
        shoot(QStringLiteral("practice-chat"), QStringLiteral("scroller"), *chat);
    }
    setMotionClockForTesting({});
    ReducedMotion::shared().setSource(nullptr);
}

} // namespace velm::gallery
