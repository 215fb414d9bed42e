// The drawn keyboard: its layout lookups, the keycap painter's rules, the
// keyboard's choosing and lit keys, and the lock-in ring on a hand clock.
#include "platform/linux/XkbKeyboardLayout.h"
#include "ui/aurora/AuroraView.h"
#include "ui/kit/KitColors.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"
#include "ui/onboarding/practice/KeycapPictureCache.h"
#include "ui/onboarding/practice/OnboardingGlowingKey.h"
#include "ui/onboarding/practice/OnboardingKeycap.h"
#include "ui/onboarding/practice/PcKeyboardLayout.h"
#include "ui/onboarding/practice/PcKeyboardView.h"

#include "ManualAnimationDriver.h"
#include "support/EventLoop.h"
#include "ui/motion/MotionClock.h"

#include <QGraphicsScene>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

using namespace velm;
namespace Layout = velm::PcKeyboardLayout;

TEST(KeyboardLayout, FramesMatchTheDrawnKeyboard)
{
    struct Case {
        quint16 code;
        QRectF frame;
    };
    const Case cases[] = {
        {53, {0, 0, 67, 68}},           // Esc, alone at the corner
        {122, {148, 0, 67, 68}},        // F1, a unit after it
        {96, {481, 0, 67, 68}},         // F5, half a unit after F4
        {12, {111, 168, 67, 68}},       // Q, below the function row's gap
        {59, {0, 393, 85.5, 68}},       // Ctrl, the corner key
        {49, {277.5, 393, 455.5, 68}},  // space
        {60, {906.5, 318, 196.5, 68}},  // right Shift, to the main block's edge
        {62, {1017.5, 393, 85.5, 68}},  // right Ctrl
        {117, {1128.5, 168, 67, 68}},   // Delete, among the editing keys
        {126, {1202.5, 318, 67, 68}},   // up arrow
        {123, {1128.5, 393, 67, 68}},   // left arrow
        {76, {1591, 318, 67, 143}},     // the keypad's Enter, two rows high
        {200, {277.5, 393, 455.5, 68}}, // no such key: the space bar
    };
    for (const Case& c : cases)
        EXPECT_EQ(Layout::keyFrame(c.code), c.frame) << c.code;
    EXPECT_EQ(Layout::unionFrame({55, 49}), QRectF(92.5, 393, 640.5, 68));
    EXPECT_EQ(Layout::unionFrame({}), QRectF(0, 0, 1, 1));
    EXPECT_EQ(Layout::unionFrame({200, 201}), QRectF(0, 0, 1, 1));
    EXPECT_EQ(Layout::kSize, QSizeF(1658, 461));
}

TEST(KeyboardLayout, LookupsFindKeysByCode)
{
    const auto right = Layout::keySpec(54);
    const auto left = Layout::keySpec(55);
    ASSERT_TRUE(right && left);
    EXPECT_TRUE(right->content.trailing);
    EXPECT_FALSE(left->content.trailing);
    EXPECT_EQ(right->content.label, "Super");
    const auto arrow = Layout::keySpec(123);
    ASSERT_TRUE(arrow);
    EXPECT_EQ(arrow->content.kind, OnboardingKeyContent::Kind::center);
    EXPECT_EQ(arrow->content.text, QString(u'\u25C0'));
    EXPECT_FALSE(Layout::keySpec(200));
    EXPECT_FALSE(Layout::keySpec(Layout::kFn)) << "a PC keyboard has no fn key";
    EXPECT_EQ(Layout::displayName(54), "Right Super");
    EXPECT_EQ(Layout::displayName(58), "Left Alt");
    EXPECT_EQ(Layout::displayName(0), "A");
    EXPECT_EQ(Layout::displayName(Layout::kPageUp), "Page Up");
}

/// The drawn keyboard with the caps of an XKB layout; US caps again after.
struct KeyboardLegends : ::testing::Test {
    void TearDown() override { Layout::setLegends({}); }
};

TEST_F(KeyboardLegends, KeysShowTheUsersLayoutAndKeepTheirPlaces)
{
    struct Case {
        const char* layout;
        const char* q; ///< the cap at the US Q position, and so on
        const char* a;
        const char* z;
        const char* y;
        const char* one; ///< its plain character
        bool isoKey;
        const char* rightAlt;
    };
    const Case cases[] = {
        {"us", "Q", "A", "Z", "Y", "1", false, "Alt"},
        {"de", "Q", "A", "Y", "Z", "1", true, "AltGr"},
        {"fr", "A", "Q", "W", "Y", "&", true, "AltGr"},
    };
    const auto face = [](quint16 code) {
        const auto key = Layout::keySpec(code);
        return key ? key->content.text : QStringLiteral("(none)");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        const auto xkb = XkbKeyboardLayout::fromNames({{}, QStringLiteral("pc105"), QString::fromLatin1(c.layout)});
        ASSERT_TRUE(xkb->isAvailable()) << "xkb-data (scripts/install-deps)";
        Layout::setLegends(Layout::legendsOf(*xkb));
        EXPECT_EQ(face(12), QString::fromUtf8(c.q));
        EXPECT_EQ(face(0), QString::fromUtf8(c.a));
        EXPECT_EQ(face(6), QString::fromUtf8(c.z));
        EXPECT_EQ(face(16), QString::fromUtf8(c.y));
        EXPECT_EQ(Layout::keySpec(18)->content.second, QString::fromUtf8(c.one));
        EXPECT_EQ(Layout::displayName(12), QString::fromUtf8(c.q)) << "the name the flow shows";
        // The home-row bumps stay on the F and J positions.
        EXPECT_EQ(Layout::keySpec(3)->content.kind, OnboardingKeyContent::Kind::homeLetter);
        EXPECT_EQ(Layout::keySpec(38)->content.kind, OnboardingKeyContent::Kind::homeLetter);
        EXPECT_EQ(bool(Layout::keySpec(Layout::kIsoKey)), c.isoKey);
        // 104 keys, 105 with the key left of Z; none overlaps another or
        // leaves the keyboard; the main block's rows end at one edge.
        const QList<Layout::PlacedKey>& keys = Layout::keys();
        EXPECT_EQ(keys.size(), c.isoKey ? 105 : 104);
        const QRectF board(QPointF(0, 0), Layout::kSize);
        for (int i = 0; i < keys.size(); ++i) {
            EXPECT_TRUE(board.contains(keys[i].frame)) << i;
            for (int j = i + 1; j < keys.size(); ++j)
                EXPECT_FALSE(keys[i].frame.intersects(keys[j].frame)) << i << " and " << j;
        }
        for (const quint16 rowEnd : {quint16(51), quint16(36), Layout::kRightShift, Layout::kRightControl})
            EXPECT_EQ(Layout::keyFrame(rowEnd).right(), Layout::keyWidth(15)) << rowEnd;
        EXPECT_EQ(Layout::keyFrame(Layout::kReturn).height() > Layout::kRowHeight, c.isoKey);
        EXPECT_EQ(Layout::keyFrame(Layout::kBackslash).top(), Layout::keyFrame(c.isoKey ? 0 : 12).top());
        // Z right of the left Shift.
        EXPECT_EQ(Layout::keyFrame(Layout::kLeftShift).right() + Layout::kGap + (c.isoKey ? 74 : 0),
                  Layout::keyFrame(6).left());
        // The modifiers as a PC keyboard prints them, in its order; the
        // shortcut keys at their places whatever the layout.
        QStringList labels;
        for (const Layout::PlacedKey& placed : keys) {
            if (placed.frame.top() == Layout::keyFrame(Layout::kSpace).top() &&
                placed.key.content.kind == OnboardingKeyContent::Kind::modifier)
                labels << placed.key.content.label;
        }
        EXPECT_EQ(labels,
                  QStringList({"Ctrl", "Super", "Alt", QString::fromUtf8(c.rightAlt), "Super", "Menu", "Ctrl"}));
        EXPECT_EQ(Layout::keyFrame(Layout::kRightSuper), QRectF(832.5, 393, 85.5, 68));
        EXPECT_EQ(Layout::keyFrame(Layout::kLeftAlt), QRectF(185, 393, 85.5, 68));
        EXPECT_EQ(Layout::displayName(Layout::kRightSuper), "Right Super");
        EXPECT_EQ(Layout::displayName(Layout::kLeftAlt), "Left Alt");
    }
}

TEST(Keycap, FacesBordersAndScales)
{
    EXPECT_EQ(OnboardingKeycap::shiftedCharacterSize(Layout::keySpec(18)->content), 13); // "!" over "1"
    EXPECT_EQ(OnboardingKeycap::shiftedCharacterSize(Layout::keySpec(33)->content), 18); // "{" over "["

    KeycapLook look;
    look.held = true;
    EXPECT_DOUBLE_EQ(OnboardingKeycap::scale(look), 0.97);
    look.reduceMotion = true;
    EXPECT_DOUBLE_EQ(OnboardingKeycap::scale(look), 1);
    look = {};
    look.hovered = true;
    EXPECT_DOUBLE_EQ(OnboardingKeycap::scale(look), 1); // not selectable: no growth
    look.selectable = true;
    EXPECT_DOUBLE_EQ(OnboardingKeycap::scale(look), 1.02);

    EXPECT_NEAR(OnboardingKeycap::borderColor(false, true, false).alphaF(), 0.16, 0.005);
    EXPECT_NEAR(OnboardingKeycap::borderColor(false, true, true).alphaF(), 0.22, 0.005);
    EXPECT_NEAR(OnboardingKeycap::borderColor(false, false, true).alphaF(), 0.1, 0.005);
    EXPECT_NEAR(OnboardingKeycap::borderColor(true, false, false).alphaF(), 0.28, 0.005);
    EXPECT_NEAR(OnboardingKeycap::borderColor(true, true, true).alphaF(), 0.4, 0.005);

    look = {};
    look.sceneryOpacity = 0.3;
    EXPECT_DOUBLE_EQ(OnboardingKeycap::opacity(look), 0.3);
    look.emphasized = true;
    EXPECT_DOUBLE_EQ(OnboardingKeycap::opacity(look), 1);
}

class KeyboardViewTest : public ::testing::Test {
protected:
    OnboardingKnobs knobs;
    PcKeyboardView keyboard{knobs};

    void click(quint16 code)
    {
        QTest::mouseClick(&keyboard, Qt::LeftButton, {}, keyboard.keyRectInWidget(code).center().toPoint());
    }
};

TEST_F(KeyboardViewTest, ReportsOnlyTheShortcutKeysWhileChoosing)
{
    QSignalSpy selected(&keyboard, &PcKeyboardView::keySelected);
    click(Layout::kRightSuper);
    EXPECT_EQ(selected.count(), 0); // not choosing
    keyboard.setHighlightSelectable(true);
    for (quint16 code : {Layout::kRightSuper, Layout::kLeftAlt, Layout::kSpace, quint16(0), Layout::kFn})
        click(code);
    ASSERT_EQ(selected.count(), 2);
    EXPECT_EQ(selected.at(0).at(0).value<quint16>(), Layout::kRightSuper);
    EXPECT_EQ(selected.at(1).at(0).value<quint16>(), Layout::kLeftAlt);
    // Nothing for the keys without a code: Menu beside the right Super, and
    // Print Screen.
    const QPointF origin(PcKeyboardView::kMargin, PcKeyboardView::kMargin);
    const QRectF space = Layout::keyFrame(Layout::kSpace);
    for (const QPointF at : {QPointF(Layout::keyFrame(Layout::kRightControl).left() - 40, space.center().y()),
                             QPointF(15.5 * Layout::kUnit, 30)})
        QTest::mouseClick(&keyboard, Qt::LeftButton, {}, (origin + at).toPoint());
    EXPECT_EQ(selected.count(), 2);
}

TEST_F(KeyboardViewTest, HoldingAModifierOffersEveryKey)
{
    keyboard.setHighlightSelectable(true);
    EXPECT_TRUE(keyboard.isChoosable(Layout::kLeftSuper));
    EXPECT_FALSE(keyboard.isChoosable(0));
    EXPECT_FALSE(keyboard.baseLook(0)->emphasized);
    keyboard.setPressedKeyCodes({Layout::kLeftSuper});
    EXPECT_TRUE(keyboard.isChoosable(0));
    EXPECT_TRUE(keyboard.baseLook(0)->emphasized);
    EXPECT_TRUE(keyboard.isChoosable(Layout::kUpArrow));
    EXPECT_FALSE(keyboard.isClickable(0)); // offered, but a click still reports only shortcut keys
    // Borders stay 0.5 on screen; the scale is taken as at least 0.1.
    keyboard.setDisplayScale(0.5);
    EXPECT_DOUBLE_EQ(keyboard.baseLook(0)->borderWidth, 1);
    keyboard.setDisplayScale(0.05);
    EXPECT_DOUBLE_EQ(keyboard.baseLook(0)->borderWidth, 5);
    EXPECT_FALSE(keyboard.baseLook(0)->showsBottomLip);
}

TEST_F(KeyboardViewTest, LitKeysAreRetainedAndCoverTheirBaseKey)
{
    keyboard.setHeroKeyCodes({Layout::kRightSuper});
    keyboard.show();
    // Not choosing: a held key that is not a hero changes nothing.
    keyboard.setPressedKeyCodes({0});
    EXPECT_TRUE(keyboard.relevantPressedKeyCodes().isEmpty());
    EXPECT_TRUE(keyboard.isDrawnInBase(0));
    EXPECT_EQ(keyboard.glowingKey(0), nullptr);
    // The hero, not shown: drawn normally, its lit key hidden.
    ASSERT_NE(keyboard.glowingKey(Layout::kRightSuper), nullptr);
    EXPECT_FALSE(keyboard.glowingKey(Layout::kRightSuper)->isShown());
    EXPECT_TRUE(keyboard.isDrawnInBase(Layout::kRightSuper));
    // Holding the hero lights it and takes it out of the base layer.
    keyboard.setPressedKeyCodes({Layout::kRightSuper});
    EXPECT_FALSE(keyboard.isDrawnInBase(Layout::kRightSuper));
    EXPECT_TRUE(keyboard.glowingKey(Layout::kRightSuper)->isShown());
    EXPECT_TRUE(keyboard.glowingKey(Layout::kRightSuper)->isHeld());
    keyboard.setPressedKeyCodes({});
    EXPECT_TRUE(keyboard.retainedKeyCodes().contains(Layout::kRightSuper));
    EXPECT_FALSE(keyboard.glowingKey(Layout::kRightSuper)->isShown());

    // Choosing: every held key counts and stays retained after release.
    keyboard.setHighlightSelectable(true);
    EXPECT_EQ(keyboard.retainedKeyCodes(), QSet<quint16>{Layout::kRightSuper});
    keyboard.setPressedKeyCodes({Layout::kLeftAlt, Layout::kUpArrow, 200});
    EXPECT_TRUE(keyboard.glowingKey(Layout::kUpArrow)->isShown());
    EXPECT_EQ(keyboard.glowingKey(200), nullptr); // no key, nothing drawn
    keyboard.setPressedKeyCodes({});
    EXPECT_TRUE(keyboard.retainedKeyCodes().contains(Layout::kLeftAlt));
    ASSERT_NE(keyboard.glowingKey(Layout::kLeftAlt), nullptr);
    EXPECT_FALSE(keyboard.glowingKey(Layout::kLeftAlt)->isShown());

    // A shown hero is drawn only by its lit key.
    keyboard.setHeroVisible(true);
    EXPECT_FALSE(keyboard.isDrawnInBase(Layout::kRightSuper));
    EXPECT_TRUE(keyboard.glowingKey(Layout::kRightSuper)->isShown());
}

TEST_F(KeyboardViewTest, BaseLayerIsPaintedOncePerChange)
{
    keyboard.show();
    keyboard.grab();
    const int first = keyboard.baseRepaints();
    keyboard.grab();
    EXPECT_EQ(keyboard.baseRepaints(), first); // cached
    keyboard.setHighlightSelectable(true);
    QTest::mouseMove(&keyboard, keyboard.keyRectInWidget(Layout::kLeftAlt).center().toPoint());
    EXPECT_EQ(keyboard.hoveredKey(), std::optional<quint16>(Layout::kLeftAlt));
    keyboard.grab();
    const int afterChoosing = keyboard.baseRepaints();
    QTest::mouseMove(&keyboard, keyboard.keyRectInWidget(Layout::kRightAlt).center().toPoint());
    keyboard.grab();
    EXPECT_EQ(keyboard.baseRepaints(), afterChoosing); // hover draws over the cached layer
    // A plain key takes no hover.
    QTest::mouseMove(&keyboard, keyboard.keyRectInWidget(0).center().toPoint());
    EXPECT_EQ(keyboard.hoveredKey(), std::nullopt);
}

namespace {

/// The regions of the paints a widget gets.
class PaintRegions : public QObject {
public:
    QRegion painted;
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
            ++paints;
        }
        return false;
    }
};

} // namespace

// A hover only changes its key over the cached layer: the paints it makes,
// the grow animation's included, stay around the keys it leaves and enters.
TEST_F(KeyboardViewTest, AHoverRepaintsOnlyAroundItsKeys)
{
    keyboard.setHighlightSelectable(true);
    PaintRegions regions;
    keyboard.installEventFilter(&regions);
    keyboard.show();
    ASSERT_TRUE(test::waitUntil([&] { return regions.paints > 0; })) << "the first, whole paint";
    QTest::mouseMove(&keyboard, keyboard.keyRectInWidget(Layout::kLeftAlt).center().toPoint());
    ASSERT_EQ(keyboard.hoveredKey(), std::optional<quint16>(Layout::kLeftAlt));
    regions.painted = QRegion();
    regions.paints = 0;
    QTest::mouseMove(&keyboard, keyboard.keyRectInWidget(Layout::kRightAlt).center().toPoint());
    ASSERT_EQ(keyboard.hoveredKey(), std::optional<quint16>(Layout::kRightAlt));
    const QRect entered = keyboard.keyRectInWidget(Layout::kRightAlt).toRect();
    ASSERT_TRUE(test::waitUntil([&] { return regions.painted.contains(entered); }));
    const QRegion allowed =
        QRegion(keyboard.hoverRepaintRect(Layout::kLeftAlt)) + QRegion(keyboard.hoverRepaintRect(Layout::kRightAlt));
    EXPECT_TRUE(regions.painted.intersects(keyboard.keyRectInWidget(Layout::kLeftAlt).toRect()))
        << "the key left behind is drawn at rest again";
    EXPECT_TRUE((regions.painted - allowed).isEmpty());
    EXPECT_LT(allowed.boundingRect().width() * allowed.boundingRect().height(),
              keyboard.width() * keyboard.height() / 4);
    keyboard.removeEventFilter(&regions);
}

/// The keyboard in a state that draws every kind of face: light or dark,
/// at rest with a shown hero, or choosing with a held key.
void putInState(PcKeyboardView& keyboard, bool dark, bool choosing)
{
    QPalette palette = keyboard.palette();
    palette.setColor(QPalette::Window, dark ? QColor(30, 30, 30) : QColor(240, 240, 240));
    keyboard.setPalette(palette);
    keyboard.setHeroKeyCodes({Layout::kRightSuper});
    keyboard.setHeroVisible(!choosing);
    keyboard.setHighlightSelectable(choosing);
    keyboard.setPressedKeyCodes(choosing ? QSet<quint16>{Layout::kLeftAlt} : QSet<quint16>{});
}

TEST(KeyboardLayer, APictureMadeOnAWorkerMatchesTheDirectDrawPixelForPixel)
{
    OnboardingKnobs knobs;
    for (const bool dark : {false, true}) {
        for (const bool choosing : {false, true}) {
            PcKeyboardView keyboard(knobs);
            putInState(keyboard, dark, choosing);
            for (const qreal ratio : {1.0, 2.0}) {
                SCOPED_TRACE(testing::Message() << "dark " << dark << ", choosing " << choosing << ", ratio " << ratio);
                const PcKeyboardLayer direct = keyboard.baseLayer(ratio);
                ASSERT_FALSE(direct.keys.isEmpty());
                PcKeyboardLayer prepared = direct;
                prepared.prepareSymbols();
                EXPECT_FALSE(prepared.symbols.isEmpty());
                EXPECT_TRUE(prepared.drawsSameAs(direct));
                const QImage onWorker = QtConcurrent::run([prepared] { return prepared.render(); }).result();
                const QImage here = direct.render();
                EXPECT_EQ(onWorker.size(), (QSizeF(keyboard.size()) * ratio).toSize());
                EXPECT_DOUBLE_EQ(onWorker.devicePixelRatio(), ratio);
                EXPECT_TRUE(onWorker == here) << "the worker's picture differs from the direct draw";
            }
        }
    }
}

// The layer copies one drawing of each repeated key chrome: its picture is
// the keys painted one by one, to rounding.
TEST(KeyboardLayer, SharedKeyChromesGiveThePictureOfKeysPaintedOneByOne)
{
    OnboardingKnobs knobs;
    for (const bool dark : {false, true}) {
        for (const bool choosing : {false, true}) {
            PcKeyboardView keyboard(knobs);
            putInState(keyboard, dark, choosing);
            for (const qreal ratio : {1.0, 2.0}) {
                SCOPED_TRACE(testing::Message() << "dark " << dark << ", choosing " << choosing << ", ratio " << ratio);
                PcKeyboardLayer layer = keyboard.baseLayer(ratio);
                layer.prepareSymbols();
                const QImage shared = layer.render();
                QImage oneByOne(shared.size(), QImage::Format_ARGB32_Premultiplied);
                oneByOne.setDevicePixelRatio(ratio);
                oneByOne.fill(Qt::transparent);
                {
                    QPainter p(&oneByOne);
                    p.setRenderHint(QPainter::Antialiasing);
                    p.translate(layer.origin);
                    for (const PcKeyboardLayer::Key& key : std::as_const(layer.keys))
                        OnboardingKeycap::paint(p, key.frame, key.keyShape, key.look, &layer.symbols);
                }
                int worst = 0;
                qint64 differing = 0;
                for (int y = 0; y < shared.height(); ++y) {
                    const auto* a = reinterpret_cast<const QRgb*>(shared.constScanLine(y));
                    const auto* b = reinterpret_cast<const QRgb*>(oneByOne.constScanLine(y));
                    for (int x = 0; x < shared.width(); ++x) {
                        const int d =
                            std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                                      std::abs(qBlue(a[x]) - qBlue(b[x])), std::abs(qAlpha(a[x]) - qAlpha(b[x]))});
                        worst = std::max(worst, d);
                        differing += d > 0;
                    }
                }
                EXPECT_LE(worst, 3) << differing << " pixels differ";
            }
        }
    }
}

TEST(KeyboardLayer, TheFirstPaintAfterShowingUsesThePicturePreparedMeanwhile)
{
    OnboardingKnobs knobs;
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // Drawn at once, on the main thread.
        PcKeyboardView direct(knobs);
        putInState(direct, dark, false);
        const QImage expected = direct.grab().toImage();
        EXPECT_EQ(direct.baseRepaints(), 1);
        EXPECT_EQ(direct.basePicturesUsed(), 0);

        // Shown in a scene, as the shortcut page shows it, and left
        // unpainted (no view) while a worker makes the picture.
        QGraphicsScene scene;
        auto& keyboard = *new PcKeyboardView(knobs);
        putInState(keyboard, dark, false);
        scene.addWidget(&keyboard);
        keyboard.show();
        ASSERT_TRUE(test::waitUntil([&] { return !keyboard.isPreparingBase(); }, 5000));
        const QImage shown = keyboard.grab().toImage();
        EXPECT_EQ(keyboard.basePicturesUsed(), 1);
        EXPECT_EQ(keyboard.baseRepaints(), 0) << "the first paint drew the layer itself";
        EXPECT_TRUE(shown == expected) << "the prepared picture looks different";

        // Once on screen, a change is drawn directly again.
        keyboard.setHighlightSelectable(true);
        EXPECT_FALSE(keyboard.isPreparingBase());
        keyboard.grab();
        EXPECT_EQ(keyboard.baseRepaints(), 1);
    }
}

// The faces' fonts are laid out on this thread only once the worker is
// done (the two would wait for each other's fonts), before the first change
// draws them here, and once per keyboard.
TEST(KeyboardLayer, TheFacesAreLaidOutHereAfterTheWorkerAndOnce)
{
    OnboardingKnobs knobs;
    QGraphicsScene scene;
    auto& keyboard = *new PcKeyboardView(knobs);
    putInState(keyboard, false, false);
    scene.addWidget(&keyboard);
    keyboard.show();
    bool besideTheWorker = false;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            besideTheWorker |= keyboard.isPreparingBase() && keyboard.isWarmingFaces();
            return !keyboard.isPreparingBase() && !keyboard.isWarmingFaces();
        },
        5000));
    EXPECT_FALSE(besideTheWorker);
    keyboard.grab();
    EXPECT_EQ(keyboard.basePicturesUsed(), 1) << "the worker's picture was not used";
    EXPECT_EQ(keyboard.baseRepaints(), 0);
    keyboard.hide();
    keyboard.show();
    EXPECT_FALSE(keyboard.isWarmingFaces()) << "laid out again";
}

// A keyboard put in place of another draws its first paint from the keys
// the other drew (its labels are not laid out again on this thread), the
// keys under the other's lit keys included, and the pictures are given
// back once no keyboard is left.
TEST(KeyboardLayer, ANewKeyboardCopiesTheKeysOfTheLastAndTheyGoWithTheLast)
{
    OnboardingKnobs knobs;
    const auto atRest = [](PcKeyboardView& keyboard, bool dark) {
        putInState(keyboard, dark, false);
        keyboard.setHeroVisible(false); // the hero key drawn in the layer
    };
    QImage copied[2];
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        {
            // Made on a worker, its hero lit over the layer.
            QGraphicsScene scene;
            auto& keyboard = *new PcKeyboardView(knobs);
            putInState(keyboard, dark, false);
            scene.addWidget(&keyboard);
            keyboard.show();
            ASSERT_TRUE(test::waitUntil([&] { return !keyboard.isPreparingBase(); }, 5000));
            keyboard.grab();
            EXPECT_EQ(keyboard.basePicturesUsed(), 1);
        }
        const int made = KeycapPictureCache::picturesMade();
        PcKeyboardView next(knobs);
        atRest(next, dark);
        copied[dark] = next.grab().toImage();
        EXPECT_EQ(next.baseRepaints(), 1);
        EXPECT_EQ(KeycapPictureCache::picturesMade(), made) << "keys drawn again";
    }
    EXPECT_FALSE(KeycapPictureCache::isEmpty());
    ASSERT_TRUE(test::waitUntil([] { return KeycapPictureCache::isEmpty(); }, 20000));
    for (const bool dark : {false, true}) {
        // Drawn afresh, as the first keyboard of all.
        PcKeyboardView fresh(knobs);
        atRest(fresh, dark);
        const int made = KeycapPictureCache::picturesMade();
        EXPECT_TRUE(fresh.grab().toImage() == copied[dark]) << "the copied keys look different, dark " << dark;
        EXPECT_GT(KeycapPictureCache::picturesMade(), made);
    }
}

TEST(KeyboardLayer, InAScaledSceneTheLayerIsDrawnOnlyAsSharpAsShown)
{
    OnboardingKnobs knobs;
    QGraphicsScene scene;
    auto& keyboard = *new PcKeyboardView(knobs);
    putInState(keyboard, false, true);
    scene.addWidget(&keyboard);
    keyboard.show();
    ASSERT_TRUE(test::waitUntil([&] { return !keyboard.isPreparingBase(); }, 5000));
    auto showAt = [&](qreal scale) {
        const QSizeF shown = QSizeF(keyboard.size()) * scale;
        QImage card(shown.toSize(), QImage::Format_ARGB32_Premultiplied);
        card.fill(Qt::transparent);
        QPainter p(&card);
        scene.render(&p, QRectF(QPointF(), shown), QRectF(QPointF(), QSizeF(keyboard.size())));
        return card;
    };
    struct Case {
        qreal scale;
        bool choosing;
        bool redrawn;
    };
    // Choosing, every scale draws again (its borders follow it); resting, a
    // sharper picture holds while the keyboard shrinks, and is drawn again
    // only when it grows past it.
    for (const Case& c : {Case{0.25, true, true}, Case{0.5, true, true}, Case{1.0, false, true},
                          Case{0.3, false, false}, Case{0.6, false, false}}) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", choosing " << c.choosing);
        keyboard.setHighlightSelectable(c.choosing);
        keyboard.setDisplayScale(c.scale);
        const int before = keyboard.baseRepaints() + keyboard.basePicturesUsed();
        const QImage card = showAt(c.scale);
        EXPECT_EQ(keyboard.baseRepaints() + keyboard.basePicturesUsed() - before, c.redrawn ? 1 : 0);
        EXPECT_GE(keyboard.basePictureRatio(), c.scale);
        if (c.redrawn) {
            EXPECT_LT(keyboard.basePictureRatio(), c.scale * 1.2) << "drawn sharper than shown";
        }
        QImage empty(card.size(), card.format());
        empty.fill(Qt::transparent);
        EXPECT_FALSE(card == empty) << "no keys shown";
    }
}

// Below one pixel per point (the card shows the keyboard scaled down) the
// picture is the whole keyboard, as the full-size one shrunk.
TEST(KeyboardLayer, APictureBelowOnePixelPerPointShowsTheWholeKeyboard)
{
    OnboardingKnobs knobs;
    for (const auto& [dark, choosing] : {std::pair(false, false), std::pair(false, true), std::pair(true, true)}) {
        PcKeyboardView keyboard(knobs);
        putInState(keyboard, dark, choosing);
        const QImage full = keyboard.baseLayer(1).render();
        for (const qreal ratio : {0.5, 0.25}) {
            SCOPED_TRACE(testing::Message() << "dark " << dark << ", choosing " << choosing << ", ratio " << ratio);
            const QImage small = keyboard.baseLayer(ratio).render();
            ASSERT_EQ(small.size(), (QSizeF(keyboard.size()) * ratio).toSize());
            const QImage shrunk = full.scaled(small.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            qint64 sum = 0;
            for (int y = 0; y < small.height(); ++y) {
                const auto* a = reinterpret_cast<const QRgb*>(small.constScanLine(y));
                const auto* b = reinterpret_cast<const QRgb*>(shrunk.constScanLine(y));
                for (int x = 0; x < small.width(); ++x)
                    sum += std::abs(qAlpha(a[x]) - qAlpha(b[x]));
            }
            const double mean = double(sum) / (small.width() * small.height());
            EXPECT_LT(mean, 8.0) << "mean alpha difference "
                                 << mean; // edges blur; a misplaced keyboard differs by 30 and more
        }
    }
}

TEST(KeyboardLayer, AStateChangedWhileThePictureIsMadeIsNeverShownStale)
{
    OnboardingKnobs knobs;
    QGraphicsScene scene;
    auto& keyboard = *new PcKeyboardView(knobs);
    putInState(keyboard, false, false);
    scene.addWidget(&keyboard);
    keyboard.show();
    ASSERT_TRUE(test::waitUntil([&] { return !keyboard.isPreparingBase(); }, 5000));
    // A change after the picture was made: the paint must not use it.
    keyboard.setHeroKeyCodes({Layout::kLeftAlt});
    keyboard.setHeroVisible(false);
    const QImage shown = keyboard.grab().toImage();
    PcKeyboardView direct(knobs);
    putInState(direct, false, false);
    direct.setHeroKeyCodes({Layout::kLeftAlt});
    direct.setHeroVisible(false);
    EXPECT_TRUE(shown == direct.grab().toImage());
    EXPECT_EQ(keyboard.basePicturesUsed(), 0);
    EXPECT_EQ(keyboard.baseRepaints(), 1);
}

TEST(GlowingKey, LockInPlaysOncePerGenerationAndRestarts)
{
    test::ManualAnimationDriver clock;
    OnboardingKnobs knobs;
    OnboardingGlowingKey key(knobs, *Layout::keySpec(Layout::kRightSuper), 68);
    key.setGeneration(0);
    EXPECT_FALSE(key.isLocking());
    EXPECT_EQ(key.ringOpacity(), 0);

    key.setGeneration(3);
    EXPECT_TRUE(key.isLocking());
    EXPECT_TRUE(key.looksHeld());
    clock.advanceBy(48);
    EXPECT_GT(key.ringOpacity(), 0.3); // fading in
    EXPECT_EQ(key.ringScale(), 1);     // not swelling yet
    clock.advanceBy(232);
    EXPECT_GT(key.ringScale(), 1);
    EXPECT_LT(key.glowOpacity(), 1);
    // A new generation cuts it short and starts again from the reset.
    key.setGeneration(4);
    EXPECT_EQ(key.ringScale(), 1);
    EXPECT_EQ(key.glowOpacity(), 1);
    EXPECT_TRUE(key.isLocking());
    clock.advanceBy(500);
    EXPECT_FALSE(key.isLocking());
    EXPECT_NEAR(key.ringOpacity(), 0, 0.01);
    EXPECT_NEAR(key.ringScale(), 1.07, 0.001);
    EXPECT_NEAR(key.glowOpacity(), 0, 0.01);
    EXPECT_EQ(key.activeGeneration(), 4);
}

TEST(GlowingKey, ReducedMotionKeepsScaleOne)
{
    test::ManualAnimationDriver clock;
    OnboardingKnobs knobs;
    OnboardingGlowingKey key(knobs, *Layout::keySpec(Layout::kLeftAlt), 68);
    key.setReduceMotion(true);
    key.setHeld(true);
    clock.advanceBy(300);
    EXPECT_EQ(key.pressScale(), 1);
    key.setReduceMotion(false);
    key.setHeld(false);
    key.setHeld(true);
    clock.advanceBy(300);
    EXPECT_NEAR(key.pressScale(), 0.97, 0.001);
    // The held glow: full alpha growth, quick response while choosing.
    const AuroraConfig held = OnboardingGlowingKey::keyAuroraConfig(knobs, true, false, {67, 68});
    EXPECT_EQ(held.hoverTarget, 1);
    EXPECT_DOUBLE_EQ(held.responseDuration, 0.12);
    EXPECT_DOUBLE_EQ(OnboardingGlowingKey::keyAuroraConfig(knobs, true, true, {67, 68}).responseDuration, 0.28);
    EXPECT_DOUBLE_EQ(OnboardingGlowingKey::keyAuroraConfig(knobs, false, true, {67, 68}).responseDuration, 0.2);
}

TEST(GlowingKey, AHeldKeyGlowsFromItsBottomEdge)
{
    test::ManualAnimationDriver clock;
    setMotionClockForTesting([&clock] { return clock.elapsed() / 1000.0; });
    OnboardingKnobs knobs;
    PcKeyboardView keyboard(knobs);
    keyboard.setReduceMotion(false);
    keyboard.setHeroKeyCodes({Layout::kRightSuper});
    keyboard.setHeroVisible(true);
    keyboard.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&keyboard));
    QCoreApplication::processEvents();
    AuroraView& aurora = keyboard.glowingKey(Layout::kRightSuper)->aurora();
    auto glowAtBottom = [&] {
        const QImage& frame = aurora.processorFrame();
        return frame.isNull() ? 0 : qAlpha(frame.pixel(frame.width() / 3, frame.height() - 2));
    };
    clock.advanceBy(400);
    EXPECT_EQ(glowAtBottom(), 0); // up: no glow (and nothing to animate)
    keyboard.setPressedKeyCodes({Layout::kRightSuper});
    clock.advanceBy(400);
    EXPECT_TRUE(aurora.isRunning());
    EXPECT_GT(glowAtBottom(), 100);
    setMotionClockForTesting({});
}
