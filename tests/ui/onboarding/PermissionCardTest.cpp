// The permission row's trailing element, accent and accessibility, and the
// surfaces it is built on.
#include "platform/fake/ScriptedMotionPreference.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/onboarding/kit/BoxBlur.h"
#include "ui/onboarding/kit/OnboardingGlassSurface.h"
#include "ui/onboarding/kit/OnboardingKnobs.h"
#include "ui/onboarding/kit/OnboardingPermissionCard.h"
#include "ui/onboarding/kit/OnboardingSmallButton.h"
#include "ui/onboarding/kit/OnboardingSurfaces.h"

#include "ManualAnimationDriver.h"
#include "support/EventLoop.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace velm;
using Trailing = OnboardingPermissionRow::Trailing;

TEST(OnboardingPermissionRow, TrailingElementTable)
{
    struct Case {
        bool granted, denied, showsButton;
        bool status;
        Trailing expected;
    };
    // The rows fix the order of precedence: granted beats everything, then showsButton picks a
    // button by denied, then a status text is shown, and otherwise nothing. The first row sets all
    // four inputs and still expects the seal; the second has a status that loses to the button.
    const Case cases[] = {
        {true, true, true, true, Trailing::seal},          {false, true, true, true, Trailing::openSettingsButton},
        {false, false, true, true, Trailing::allowButton}, {false, true, false, true, Trailing::status},
        {false, true, false, false, Trailing::nothing},    {false, false, false, false, Trailing::nothing},
    };
    for (const Case& c : cases) {
        OnboardingPermissionRow row;
        row.granted = c.granted;
        row.denied = c.denied;
        row.showsButton = c.showsButton;
        // The status is left unset, not set to an empty text, when the case has none.
        if (c.status)
            row.status = QStringLiteral("Not needed");
        EXPECT_EQ(row.trailing(), c.expected) << c.granted << c.denied << c.showsButton << c.status;
    }
}

TEST(OnboardingPermissionCard, AccentPerIndexAndAppearance)
{
    OnboardingKnobs knobs;
    // Share of white mixed into the palette colour for each index. With 0.25 a channel of 0.4
    // becomes 0.4 * 0.75 + 0.25 = 0.55; index 0 keeps its colour.
    const double lift[3] = {0, 0.25, 0.35};
    for (int i = 0; i < 3; ++i) {
        // The two flags have opposite senses: true asks auroraPalette() for the light colours,
        // while true asks accentColor() for the dark accent.
        const QColor lightBase = knobs.auroraPalette(true)[size_t(i)];
        const QColor darkBase = knobs.auroraPalette(false)[size_t(i)];
        const QColor light = OnboardingPermissionCard::accentColor(knobs, false, i);
        const QColor dark = OnboardingPermissionCard::accentColor(knobs, true, i);
        // The tolerance of 0.002 just covers rounding a channel to 8 bits, where half a step is
        // about 0.00196.
        EXPECT_NEAR(light.redF(), lightBase.redF() * (1 - lift[i]) + lift[i], 2e-3) << i;
        EXPECT_NEAR(dark.blueF(), darkBase.blueF() * (1 - lift[i]) + lift[i], 2e-3) << i;
    }
    knobs.setAuroraCustomPalette(true);
    knobs.setAuroraInner(QColor(255, 0, 0));
    // Exact equality is possible here because index 0 has no lift; the custom inner colour comes
    // back unmixed.
    EXPECT_EQ(OnboardingPermissionCard::accentColor(knobs, false, 0), QColor(255, 0, 0));
}

TEST(OnboardingPermissionCard, ButtonsAskThenOpenSettingsThenTheSealShows)
{
    ScriptedMotionPreference motion(true);
    // The card's seal animation asks this shared object whether to run. It would keep pointing at
    // a local variable if the test did not reset it to null at the end.
    ReducedMotion::shared().setSource(&motion);
    test::ManualAnimationDriver driver;
    OnboardingKnobs knobs;
    // Only the first four fields are given. The Allow button expected below means that showsButton
    // is true by default and that granted and denied are false.
    OnboardingPermissionRow row{QStringLiteral("Microphone"), QStringLiteral("To hear you."),
                                QStringLiteral("mic.fill"), QColor(Qt::red)};
    OnboardingPermissionCard card(knobs, row);
    card.resize(460, 70);
    card.show();
    int actions = 0;
    QObject::connect(&card, &OnboardingPermissionCard::actionRequested, [&] { ++actions; });
    ASSERT_TRUE(card.button());
    EXPECT_EQ(card.button()->text(), QStringLiteral("Allow"));
    EXPECT_EQ(card.button()->accessibleName(), QStringLiteral("Allow Microphone"));
    card.button()->click();
    EXPECT_EQ(actions, 1);

    row.denied = true;
    // Changing the local row does nothing to the card until setRow() is called. The button is then
    // asked for again, since a pointer from before the call need not be the one now in the row.
    card.setRow(row);
    ASSERT_TRUE(card.button());
    EXPECT_EQ(card.button()->text(), QStringLiteral("Open Settings"));
    EXPECT_EQ(card.button()->accessibleName(), QStringLiteral("Open Microphone Settings"));

    row.granted = true;
    card.setRow(row);
    // A granted row has the seal as its trailing element, so there is no button to return, even
    // though denied is still true.
    EXPECT_EQ(card.button(), nullptr);
    EXPECT_DOUBLE_EQ(card.sealAmount(), 0) << "the seal scales and fades in";
    driver.advanceBy(260);
    EXPECT_DOUBLE_EQ(card.sealAmount(), 1);

    motion.setAnimationsEnabled(false);
    // The row first goes back to not granted so that the next setRow() is a real change. Without
    // this step sealAmount() would still be 1 from the animated run and the check would prove
    // nothing.
    row.granted = false;
    card.setRow(row);
    row.granted = true;
    card.setRow(row);
    EXPECT_DOUBLE_EQ(card.sealAmount(), 1) << "reduced motion: at once";
    ReducedMotion::shared().setSource(nullptr);
}

TEST(OnboardingSurfaces, ChipAndContainerValues)
{
    // Both values scale with the chip's size: 24 * 0.26 = 6.24 for the corner and 24 * 0.55 = 13.2
    // for the symbol.
    EXPECT_DOUBLE_EQ(OnboardingIconChip::cornerRadius(24), 6.24);
    EXPECT_DOUBLE_EQ(OnboardingIconChip::symbolSize(24), 13.2);
    EXPECT_NEAR(OnboardingMainContainer::highlightColor(ColorScheme::dark, false).alphaF(), 0.18, 0.005);
    EXPECT_NEAR(OnboardingMainContainer::highlightColor(ColorScheme::light, false).alphaF(), 0.9, 0.005);
    // With the second argument true the scheme no longer matters; with it false, dark and light
    // differ by a factor of five.
    for (auto scheme : {ColorScheme::dark, ColorScheme::light})
        EXPECT_NEAR(OnboardingMainContainer::highlightColor(scheme, true).alphaF(), 0.42, 0.005);
    // An unknown name must give a null image, which a caller can test for, instead of failing.
    EXPECT_TRUE(OnboardingMainContainer::loadBackgroundImage(QStringLiteral("no-such-picture")).isNull());
    EXPECT_EQ(onboardingWindowTint(ColorScheme::dark, false).alpha(), 255) << "opaque without a compositor";
    EXPECT_LT(onboardingWindowTint(ColorScheme::dark, true).alpha(), 255);
}

TEST(OnboardingSurfaces, ContainerFillAndRimTakesNoClicks)
{
    QWidget window;
    window.resize(300, 200);
    QPalette light;
    // A strong red lets the test measure how much of the window shows through the panel; over
    // white a translucent and an opaque fill would look the same.
    light.setColor(QPalette::Window, QColor(200, 60, 60));
    window.setPalette(light);
    window.setAutoFillBackground(true);
    // The window owns the container, and the container's layout gives it the button, so all of
    // them go when the window leaves scope.
    auto* container = new OnboardingMainContainer(&window);
    container->setGeometry(10, 10, 280, 180);
    auto* layout = new QVBoxLayout(container);
    auto* button = new QPushButton(QStringLiteral("Under the rim"));
    layout->addWidget(button);
    window.show();
    // The layout and the first paint must be done before the click, because the click position is
    // taken from the button's rectangle.
    QApplication::processEvents();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    // The rim lies over the whole panel and its content; clicks pass through it.
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_EQ(clicks, 1);

    // White 0.85 over the window's red, sampled in the middle.
    button->hide();
    const QImage shot = window.grab().toImage();
    const QColor middle = shot.pixelColor(shot.width() / 2, shot.height() / 2);
    // Expected are 246.75 for red and 225.75 for green. An opaque white panel would give 255 in
    // both, outside the tolerance of 3.
    EXPECT_NEAR(middle.red(), 0.85 * 255 + 0.15 * 200, 3);
    EXPECT_NEAR(middle.green(), 0.85 * 255 + 0.15 * 60, 3);

    // A picture: darkened by black 0.24.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::white);
    container->setBackgroundImageName(QStringLiteral("test"));
    container->setBackgroundImage(picture);
    const QImage darkened = window.grab().toImage();
    // White under black at 0.24 gives 193.8, far below the 246.75 of the plain fill, so the check
    // also shows that the picture has taken the fill's place.
    EXPECT_NEAR(darkened.pixelColor(darkened.width() / 2, darkened.height() / 2).red(), 0.76 * 255, 4);
}

TEST(OnboardingSurfaces, GlassBlurKeepsItsFirstRadius)
{
    OnboardingKnobs knobs;
    QWidget window;
    window.resize(200, 120);
    // The last argument turns the backdrop blur on; the second surface below passes false there
    // and reports no blur.
    auto* surface = new OnboardingGlassSurface(knobs, 12, false, true, &window);
    surface->setGeometry(20, 20, 160, 80);
    window.show();
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(surface->backdropCornerRadius(), 12);
    surface->setCornerRadius(20);
    EXPECT_DOUBLE_EQ(surface->cornerRadius(), 20);
    // The two radii part here: the surface's own corner follows the setter to 20, while the
    // blurred backdrop stays at the 12 given on construction.
    EXPECT_DOUBLE_EQ(surface->backdropCornerRadius(), 12);
    OnboardingGlassSurface plain(knobs, 12, false, false);
    EXPECT_FALSE(plain.blursBackdrop());
}

TEST(BoxBlur, SpreadsADotAndKeepsTransparencyAndSize)
{
    // An odd side puts the dot exactly in the middle, with ten pixels to each edge, so the corner
    // lies well outside the reach of this blur.
    QImage dot(21, 21, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::transparent);
    dot.setPixelColor(10, 10, Qt::white);
    // The ratio is set only to see that the result carries it over; a freshly created image would
    // report 1.
    dot.setDevicePixelRatio(2);
    const QImage blurred = boxBlurred(dot, 4);
    EXPECT_EQ(blurred.size(), dot.size());
    EXPECT_DOUBLE_EQ(blurred.devicePixelRatio(), 2);
    EXPECT_LT(qAlpha(blurred.pixel(10, 10)), 255);
    // Alpha must fall with distance from the dot, which an even smear over the area would fail.
    EXPECT_GT(qAlpha(blurred.pixel(10, 10)), qAlpha(blurred.pixel(12, 10)));
    EXPECT_GT(qAlpha(blurred.pixel(11, 11)), 0);
    EXPECT_EQ(qAlpha(blurred.pixel(0, 0)), 0) << "far away stays transparent";
    EXPECT_EQ(boxBlurred(dot, 0), dot) << "radius 0: unchanged";
    // Premultiplied: the colour never exceeds its alpha.
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x)
            EXPECT_LE(qRed(blurred.pixel(x, y)), qAlpha(blurred.pixel(x, y)));
}

TEST(BoxBlur, AShadowMaskBlursAsTheFullImageWouldInItsAlpha)
{
    // A black mask takes the alpha-only path; the same shape in white the
    // four-channel one: their alphas must agree exactly.
    for (const qreal radius : {1.0, 4.0, 14.0}) {
        QImage black(40, 23, QImage::Format_ARGB32_Premultiplied), white(black.size(), black.format());
        black.fill(Qt::transparent);
        white.fill(Qt::transparent);
        for (QImage* image : {&black, &white}) {
            QPainter p(image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(image == &black ? Qt::black : Qt::white);
            p.setPen(Qt::NoPen);
            // Fractional edges with antialiasing produce partly covered pixels, so the paths are
            // compared on in-between alphas too and have to round the same way.
            p.drawRoundedRect(QRectF(5.5, 4.25, 27, 13), 6, 6);
        }
        const QImage fast = boxBlurred(black, radius), full = boxBlurred(white, radius);
        for (int y = 0; y < black.height(); ++y)
            for (int x = 0; x < black.width(); ++x) {
                // An assertion stops at the first differing pixel instead of reporting up to 920
                // of them for one radius.
                ASSERT_EQ(qAlpha(fast.pixel(x, y)), qAlpha(full.pixel(x, y))) << x << "," << y << " r" << radius;
                // The mask keeps red, green and blue. Premultiplied black has zero in all three at
                // any alpha, so a leaked colour value shows up whatever the coverage.
                ASSERT_EQ(fast.pixel(x, y) & 0xffffffu, 0u) << "black stays black";
            }
    }
}

TEST(OnboardingPermissionCard, ARowRemadeWhileShownIsDrawnAtOnce)
{
    OnboardingKnobs knobs;
    OnboardingPermissionRow row{QStringLiteral("Microphone"), QStringLiteral("To hear you."),
                                QStringLiteral("mic.fill"), QColor(Qt::red)};
    OnboardingPermissionCard card(knobs, row);
    card.resize(460, 70);
    card.show();
    QApplication::processEvents();
    // A palette change re-makes the row; a picture taken before the event
    // loop turns again must still show the icon and the button.
    QPalette dark = card.palette();
    dark.setColor(QPalette::Window, Qt::black);
    dark.setColor(QPalette::WindowText, Qt::white);
    // No events are processed between this call and grab(), so the remade pieces must be visible
    // and in place by the time setPalette() returns.
    card.setPalette(dark);
    ASSERT_TRUE(card.button());
    EXPECT_TRUE(card.button()->isVisible());
    const QImage picture = card.grab().toImage();
    // The picture is of the card, so the button's box is mapped into the card's coordinates. Using
    // these as pixel positions assumes a device pixel ratio of 1.
    const QRect buttonBox(card.button()->mapTo(&card, QPoint(0, 0)), card.button()->size());
    ASSERT_TRUE(buttonBox.isValid());
    // A reference taken near the bottom edge at mid-width. The scan below runs along the button's
    // middle line and stops at the first pixel that differs from it.
    const QColor cardColor = picture.pixelColor(card.width() / 2, card.height() - 8);
    bool drawn = false;
    for (int x = buttonBox.left(); x < buttonBox.right() && !drawn; ++x)
        drawn = picture.pixelColor(x, buttonBox.center().y()) != cardColor;
    EXPECT_TRUE(drawn) << "the trailing button was not drawn";
}

namespace {

/// Where every piece of `widget` stands, inside its window.
QHash<const QWidget*, QRect> placesIn(const QWidget& widget)
{
    // Keyed by pointer, so a replaced widget counts as a new entry even at the same place.
    // Invisible children are left out, which makes the number of entries a check on what is shown.
    QHash<const QWidget*, QRect> places{{&widget, widget.geometry()}};
    for (const QWidget* child : widget.findChildren<QWidget*>())
        if (child->isVisible())
            places.insert(child, QRect(child->mapTo(widget.window(), QPoint(0, 0)), child->size()));
    return places;
}

} // namespace

TEST(OnboardingPermissionCard, ARowsNewTrailingPieceIsLaidOutAtOnceAndKeepsTheKeyboard)
{
    // A card in a column, as on the permissions step, whose height follows its row.
    struct Case {
        const char* name;
        bool focused;
        bool granted, denied;
        bool focusOnNewButton; ///< else on the control after the card
    };
    // Every case starts from the Allow button. When the focused button gives way to the seal,
    // focus moves to the next control; when another button replaces it, that one takes over. In
    // the unfocused case, focus is on the next control from the start and must stay there.
    const Case cases[] = {
        {"allow to seal, focused", true, true, false, false},
        {"allow to seal", false, true, false, false},
        {"allow to open settings, focused", true, false, true, true},
    };
    OnboardingKnobs knobs;
    for (const Case& c : cases) {
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        OnboardingPermissionRow row{QStringLiteral("Microphone"), QStringLiteral("To hear you."),
                                    QStringLiteral("mic.fill"), QColor(Qt::red)};
        auto* card = new OnboardingPermissionCard(knobs, row, &window);
        column->addWidget(card);
        auto* next = new QPushButton(QStringLiteral("Continue"), &window);
        column->addWidget(next);
        column->addStretch();
        window.resize(460, 300);
        window.show();
        window.activateWindow();
        // Activation arrives asynchronously, and QApplication::focusWidget() reports nothing for a
        // window that is not active, so the focus checks need this wait.
        ASSERT_TRUE(test::waitUntil([&] { return window.isActiveWindow(); })) << c.name;
        ASSERT_TRUE(card->button()) << c.name;
        if (c.focused)
            card->button()->setFocus(Qt::TabFocusReason);
        else
            next->setFocus(Qt::TabFocusReason);

        row.granted = c.granted;
        row.denied = c.denied;
        card->setRow(row);
        // The step draws the new row once, where it stays: nothing moves on
        // the layout passes still queued.
        const auto drawn = placesIn(window);
        // Handling one layout request can post another to the parent, so several passes let nested
        // layouts settle. The filter delivers only layout requests and leaves other queued events,
        // such as deferred deletions, waiting.
        for (int pass = 0; pass < 5; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const auto settled = placesIn(window);
        const auto text = [](const QRect& r) {
            return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
        };
        // A widget missing from the first snapshot yields a default, empty rectangle, so a piece
        // that appears only later fails here as well.
        for (auto it = settled.begin(); it != settled.end(); ++it)
            EXPECT_TRUE(drawn.value(it.key()) == it.value())
                << c.name << ": " << it.key()->metaObject()->className()
                << " is laid out again after the row changed, from " << text(drawn.value(it.key())) << " to "
                << text(it.value());
        // Covers the opposite direction: a piece that was there at first and is gone after the
        // passes is not visited by the loop.
        EXPECT_EQ(drawn.size(), settled.size()) << c.name;

        // The button is fetched after the row changed, so this is the new one; a missing button is
        // null and stops at the assertion below.
        QWidget* const expected = c.focusOnNewButton ? static_cast<QWidget*>(card->button()) : next;
        ASSERT_TRUE(expected) << c.name;
        EXPECT_EQ(QApplication::focusWidget(), expected) << c.name;
    }
}

TEST(OnboardingPermissionCard, AssistiveTechnologiesReadTheRowAsACheckBoxCheckedWhenAllowed)
{
    OnboardingKnobs knobs;
    OnboardingPermissionRow row;
    row.title = QStringLiteral("Microphone");
    row.detail = QStringLiteral("To hear your voice.");
    OnboardingPermissionCard card(knobs, row);
    // Fetched once, before the loop, and asked again after each setRow(), so its answers have to
    // come from the card's current row and not from values stored at creation.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&card);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::CheckBox);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Microphone");

    struct Case {
        bool granted;
        std::optional<QString> status;
        bool showsButton;
        const char* state;
    };
    // The spoken state follows the row: a status text replaces "Not allowed" when the row has no
    // button, and a granted row reads "Allowed".
    const Case cases[] = {
        {false, std::nullopt, true, "Not allowed"},
        {true, std::nullopt, true, "Allowed"},
        {false, QStringLiteral("Not needed"), false, "Not needed"},
    };
    for (const Case& c : cases) {
        row.granted = c.granted;
        row.status = c.status;
        row.showsButton = c.showsButton;
        card.setRow(row);
        SCOPED_TRACE(c.state);
        EXPECT_EQ(accessible->state().checked, c.granted);
        EXPECT_TRUE(accessible->state().checkable);
        EXPECT_EQ(accessible->text(QAccessible::Description), QString::fromUtf8(c.state) + ". To hear your voice.");
        // The row's button is its one child; the labels repeat the name.
        EXPECT_EQ(accessible->childCount(), card.button() ? 1 : 0);
        if (card.button()) {
            EXPECT_EQ(accessible->child(0)->object(), card.button());
        }
    }
}
