/*
 * Checks the stack of onboarding toasts: which cards are drawn, the pose of each depth, and what a
 * dismissal does while it moves and when it ends. A click goes to the live front card, the overlay
 * animates on the motion clock, and after 0.2 s of scheduler time the id is written to the store,
 * which feeds back through the manager. Poses are read from `poseOf` and also compared with
 * rendered pixels. The last test redraws each dismissal frame from scratch and bounds its distance
 * from the overlay's own picture.
 */
#include "ui/announcements/OnboardingToastOverlay.h"
#include "modes/OnboardingToastManager.h"
#include "modes/OnboardingToastStore.h"
#include "platform/fake/ScriptedMotionPreference.h"
#include "ui/announcements/OnboardingToastCard.h"
#include "ui/kit/BackdropBlur.h"
#include "ui/kit/ManualScheduler.h"
#include "ui/motion/DisplayTicker.h"
#include "ui/motion/MotionClock.h"
#include "ui/motion/ReducedMotion.h"
#include "util/NotificationCenter.h"
#include "util/UserDefaults.h"

#include "support/EventLoop.h"

#include <QMouseEvent>
#include <QPainter>

#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include <gtest/gtest.h>

using namespace velm;
using Pose = OnboardingToastOverlay::CardPose;

namespace {

/// An overlay over the five toasts on in-memory defaults, with the clock
/// and the scheduler stepped by hand and the entrance already over.
struct OverlayFixture : ::testing::Test {
    test::ManualScheduler scheduler;
    // Added to the scheduler's time to form the motion clock. Raising it moves animations without
    // firing any scheduled work.
    double extra = 50;
    UserDefaults defaults{std::make_unique<InMemoryDefaultsBackend>()};
    NotificationCenter bus;
    OnboardingToastStore store{defaults};
    // The manager gets an empty mode list and works on the same store the tests write to, so a
    // change made directly in `store` reaches the overlay through it.
    OnboardingToastManager manager{{defaults, bus, store, [] { return QList<Mode>(); }, {}}};
    std::unique_ptr<OnboardingToastOverlay> overlay;

    void SetUp() override
    {
        setMotionClockForTesting([this] { return extra + scheduler.now(); });
        overlay = std::make_unique<OnboardingToastOverlay>(items(), manager, nullptr, nullptr, &scheduler);
        overlay->resize(420, overlay->heightForWidth(420));
        overlay->show();
        extra += 1; // past the entrance
        // The display ticker notices, and the front card comes alive.
        ASSERT_TRUE(test::waitUntil([this] { return overlay->liveCard() != nullptr; }));
    }
    void TearDown() override
    {
        // The overlay goes before the shared motion settings are reset, because it reads them
        // while it lives. Both settings are process-wide and would otherwise carry a test's lambda
        // or preference into the next test.
        overlay.reset();
        ReducedMotion::shared().setSource(nullptr);
        setMotionClockForTesting({});
    }

    /// Clicks "Dismiss" on the card that takes input now.
    void clickDismiss()
    {
        // `liveCard` is null while a card is leaving, so this helper can be used again only after
        // the movement has ended.
        OnboardingToastCard* card = overlay->liveCard();
        ASSERT_TRUE(card);
        QTest::mouseClick(card, Qt::LeftButton, {}, card->dismissHitRect().center().toPoint());
    }

    /// The five toasts with texts of one length, so that the cards are of one height.
    static QList<OnboardingToastItem> items()
    {
        QList<OnboardingToastItem> list = OnboardingToastItem::modesToasts() + OnboardingToastItem::vocabularyToasts();
        // Titles and bodies are overwritten but the ids stay, since the tests find cards by id.
        for (auto& item : list) {
            item.title = QStringLiteral("A tip");
            item.body = QStringLiteral("One line of explanation.");
        }
        return list;
    }

    // Compares all five values of a pose with a small tolerance, as they come out of
    // floating-point interpolation. `what` names the card in a failure message.
    static void expectPose(const Pose& actual, const Pose& expected, const char* what)
    {
        EXPECT_NEAR(actual.scale, expected.scale, 1e-6) << what;
        EXPECT_NEAR(actual.offsetY, expected.offsetY, 1e-6) << what;
        EXPECT_NEAR(actual.blur, expected.blur, 1e-6) << what;
        EXPECT_NEAR(actual.opacity, expected.opacity, 1e-6) << what;
        EXPECT_NEAR(actual.contentOpacity, expected.contentOpacity, 1e-6) << what;
    }

    /// The topmost row of `image` with paint at column `x`.
    static int topmostPaintedRow(const QImage& image, int x)
    {
        // Pixels with an alpha of 100 or less count as unpainted, so faint edges do not pass for a
        // card. A column without paint gives -1.
        for (int y = 0; y < image.height(); ++y)
            if (qAlpha(image.pixel(x, y)) > 100)
                return y;
        return -1;
    }
};

} // namespace

TEST_F(OverlayFixture, DrawsAtMostThreeAndTheFourthMovesUpAfterADismissal)
{
    // Ids are listed from front to back. When the front one leaves, the others move up one place
    // and the fourth toast takes the third.
    EXPECT_EQ(overlay->drawnIDs(), (QStringList{QStringLiteral("modes.create"), QStringLiteral("modes.activation"),
                                                QStringLiteral("modes.shortcut")}));
    clickDismiss();
    scheduler.advance(0.2);
    EXPECT_EQ(overlay->drawnIDs(), (QStringList{QStringLiteral("modes.activation"), QStringLiteral("modes.shortcut"),
                                                QStringLiteral("vocabulary.firstItem")}));
}

TEST_F(OverlayFixture, TheStackDepthsShowInThePicture)
{
    // The values are scale, vertical offset, blur, opacity and content opacity. Each depth loses
    // 0.04 of scale and rises 10 points, while the card itself stays opaque and its content fades.
    expectPose(overlay->poseOf(QStringLiteral("modes.create")), {1, 0, 0, 1, 1}, "front");
    expectPose(overlay->poseOf(QStringLiteral("modes.activation")), {0.96, -10, 0, 1, 0.4}, "second");
    expectPose(overlay->poseOf(QStringLiteral("modes.shortcut")), {0.92, -20, 0, 1, 0.15}, "third");

    const QImage image = overlay->grab().toImage();
    OnboardingToastCard* front = overlay->liveCard();
    ASSERT_TRUE(front);
    // `plateRect` is in the card's coordinates; adding the card's position puts it in those of the
    // grabbed image.
    const QRectF plate = front->plateRect().translated(front->pos());
    const double anchor = plate.bottom();
    // The left edge of a card of `scale`, `rowsDown` below its top, where its
    // rounded corner (radius 16, scaled) still bends in.
    auto expectedLeft = [&](double scale, double rowsDown) {
        // Circle geometry of the corner. For scale 0.96 the radius is 15.36, and 4 rows down the
        // edge sits 15.36 - sqrt(15.36² - 11.36²), about 5.0 points, inside the straight side.
        const double radius = 16 * scale;
        const double inset = radius - std::sqrt(radius * radius - std::pow(radius - rowsDown, 2));
        return plate.center().x() - scale * plate.width() / 2 + inset;
    };
    auto paintedLeft = [&](int row) {
        int left = 0;
        while (left < image.width() && qAlpha(image.pixel(left, row)) <= 100)
            ++left;
        return left;
    };
    // The third card peeks out highest: scaled to 0.92 about the bottom and 20 points up.
    const double thirdTop = anchor - 0.92 * plate.height() - 20;
    EXPECT_NEAR(topmostPaintedRow(image, int(plate.center().x())), thirdTop, 1.5);
    // Sampling 4 to 5 rows below the top stays inside the rounded corner, so `expectedLeft` takes
    // a valid square root and the scaled radius is tested along with the width.
    const int thirdRow = int(std::ceil(thirdTop)) + 4;
    EXPECT_NEAR(paintedLeft(thirdRow), expectedLeft(0.92, thirdRow - thirdTop), 1.5);
    // The second card, scaled to 0.96 and 10 points up, shows in the band above the front card.
    const double secondTop = anchor - 0.96 * plate.height() - 10;
    const int secondRow = int(std::ceil(secondTop)) + 4;
    // The second card shows for 10 - 0.04 * height rows above the front one: 6 rows for a plate
    // 100 high, with the sample row at the fourth. A much taller card would leave no such row, and
    // the check below would measure the front card instead.
    ASSERT_LT(secondRow, plate.top());
    EXPECT_NEAR(paintedLeft(secondRow), expectedLeft(0.96, secondRow - secondTop), 1.5);
    // The back cards' content is faded: the front's title is darker than anything above the front card.
    int darkestAbove = 255;
    for (int y = int(thirdTop); y < int(plate.top()); ++y)
        for (int x = int(plate.left()); x < int(plate.right()); ++x)
            if (qAlpha(image.pixel(x, y)) > 200)
                darkestAbove = std::min(darkestAbove, qGray(image.pixel(x, y)));
    EXPECT_GT(darkestAbove, 150);
}

TEST_F(OverlayFixture, NoCardTakesClicksWhileOneIsLeaving)
{
    // Worked out before the click, because afterwards there is no live card to ask.
    const QPoint dismissAt = (overlay->liveCard()->dismissHitRect().center() + overlay->liveCard()->pos()).toPoint();
    clickDismiss();
    EXPECT_EQ(overlay->dismissingID(), QStringLiteral("modes.create"));
    EXPECT_EQ(overlay->liveCard(), nullptr);
    // A second click where the next card's "Dismiss" will be starts nothing.
    QTest::mouseClick(overlay.get(), Qt::LeftButton, {}, dismissAt);
    // A direct call is refused like a click: the card already leaving stays the one being
    // dismissed, and only its id reaches the store.
    overlay->dismiss(QStringLiteral("modes.activation"));
    EXPECT_EQ(overlay->dismissingID(), QStringLiteral("modes.create"));
    scheduler.advance(0.2);
    EXPECT_EQ(store.dismissed(), QSet<QString>{QStringLiteral("modes.create")});
}

TEST_F(OverlayFixture, TheStoreIsWrittenOnlyWhenTheMovementIsComplete)
{
    clickDismiss();
    scheduler.advance(0.1);
    // Halfway: the leaving card slides down and fades, the next grows forward.
    const Pose leaving = overlay->poseOf(QStringLiteral("modes.create"));
    EXPECT_GT(leaving.offsetY, 0);
    EXPECT_LT(leaving.opacity, 1);
    EXPECT_GT(leaving.blur, 0);
    EXPECT_GT(overlay->poseOf(QStringLiteral("modes.activation")).scale, 0.96);
    EXPECT_FALSE(defaults.contains(QLatin1String(OnboardingToastStore::kDismissedKey)));
    // 0.1 + 0.099 gives 0.199 s, still too early. The last millisecond completes the movement, and
    // then the write and the end of the dismissal come together.
    scheduler.advance(0.099);
    EXPECT_TRUE(store.dismissed().isEmpty());
    scheduler.advance(0.001);
    EXPECT_EQ(defaults.value(QLatin1String(OnboardingToastStore::kDismissedKey)).toString(),
              QStringLiteral("modes.create"));
    EXPECT_FALSE(overlay->dismissingID());
}

TEST_F(OverlayFixture, AChangeFromElsewhereShowsAtOnce)
{
    // Writing to the store directly goes round `dismiss` on the overlay, so no card leaves with an
    // animation and the remaining ones take their new places straight away.
    store.dismiss(QStringLiteral("modes.create"));
    QCoreApplication::processEvents(); // the manager forwards on the next turn
    EXPECT_EQ(overlay->drawnIDs().first(), QStringLiteral("modes.activation"));
    // No clock movement: every card already stands at its depth.
    expectPose(overlay->poseOf(QStringLiteral("modes.activation")), {1, 0, 0, 1, 1}, "new front");
    expectPose(overlay->poseOf(QStringLiteral("vocabulary.firstItem")), {0.92, -20, 0, 1, 0.15}, "new third");
    EXPECT_NE(overlay->liveCard(), nullptr);

    // The way back works the same: the restored toast returns to the front at its final pose.
    store.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(overlay->drawnIDs().first(), QStringLiteral("modes.create"));
    expectPose(overlay->poseOf(QStringLiteral("modes.create")), {1, 0, 0, 1, 1}, "back again");
}

TEST_F(OverlayFixture, ReducedMotionDropsOnlyTheVerticalMovement)
{
    // With this preference at false the overlay drops vertical offsets: the second card keeps
    // scale 0.96 and content opacity 0.4, but its offset goes from -10 to 0.
    ScriptedMotionPreference preference(false);
    ReducedMotion::shared().setSource(&preference);
    expectPose(overlay->poseOf(QStringLiteral("modes.activation")), {0.96, 0, 0, 1, 0.4}, "second");
    expectPose(overlay->poseOf(QStringLiteral("modes.shortcut")), {0.92, 0, 0, 1, 0.15}, "third");
    clickDismiss();
    scheduler.advance(0.1);
    const Pose leaving = overlay->poseOf(QStringLiteral("modes.create"));
    // The leaving card no longer slides, yet it still blurs and fades, so the dismissal remains
    // visible.
    EXPECT_DOUBLE_EQ(leaving.offsetY, 0);
    EXPECT_GT(leaving.blur, 0);
    EXPECT_LT(leaving.opacity, 1);
}

TEST_F(OverlayFixture, NothingVisibleAndNoEmptyContentShowsNothing)
{
    for (const auto& item : items())
        store.dismiss(item.id);
    QCoreApplication::processEvents();
    EXPECT_TRUE(overlay->drawnIDs().isEmpty());
    // With nothing to draw the overlay asks for no height, so a layout gives it no room.
    EXPECT_EQ(overlay->heightForWidth(420), 0);
    const QImage image = overlay->grab().toImage();
    // Looks at every seventh pixel in both directions, which is enough to catch a card or its
    // plate.
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            ASSERT_EQ(qAlpha(image.pixel(x, y)), 0);
}

TEST_F(OverlayFixture, NoFramesWhileTheWindowIsMinimisedOrHidden)
{
    auto* ticker = overlay->findChild<DisplayTicker*>();
    ASSERT_TRUE(ticker);
    clickDismiss(); // the clock stands still: the cards keep moving
    // The click has started the ticker already, so no waiting is needed here.
    ASSERT_EQ(ticker->state(), QAbstractAnimation::Running);
    overlay->showMinimized();
    ASSERT_TRUE(test::waitUntil([&] { return ticker->state() != QAbstractAnimation::Running; }));
    EXPECT_TRUE(ticker->isWaitingForWindow());
    overlay->showNormal();
    EXPECT_TRUE(test::waitUntil([&] { return ticker->state() == QAbstractAnimation::Running; }));
    overlay->hide();
    EXPECT_NE(ticker->state(), QAbstractAnimation::Running);
    overlay->show();
    EXPECT_TRUE(test::waitUntil([&] { return ticker->state() == QAbstractAnimation::Running; }));
    // The movement ends as it would have.
    scheduler.advance(1);
    // One second is well past the 0.2 s movement, so the ticker must come to a full stop.
    // Minimising and hiding in between must not have lost the pending write.
    EXPECT_TRUE(test::waitUntil([&] { return ticker->state() == QAbstractAnimation::Stopped; }));
    EXPECT_EQ(store.dismissed(), QSet<QString>{QStringLiteral("modes.create")});
}

TEST_F(OverlayFixture, DismissalFramesLookAsWhenEachCardWasDrawnAndBlurredAnew)
{
    // Each frame as the overlay drew it before it kept the cards' pictures:
    // every card drawn at its pose's fade and blurred at its pose's blur.
    auto drawnAnew = [&](qreal frameScale) {
        QImage frame(overlay->size() * frameScale, QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(frameScale);
        // The cards at the overlay's own pixel ratio, as its painter reports it.
        const qreal scale = overlay->devicePixelRatioF();
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // `drawnIDs` runs from front to back while painting needs the back card first. The leaving
        // card is then taken out and appended, so it is painted last, on top of the others.
        // Reading `dismissingID` through `*` requires a dismissal under way, which the loop below
        // asserts first.
        QStringList order = overlay->drawnIDs();
        std::reverse(order.begin(), order.end());
        order.removeOne(*overlay->dismissingID());
        order.append(*overlay->dismissingID());
        for (const QString& id : std::as_const(order)) {
            OnboardingToastCard* card = nullptr;
            for (OnboardingToastCard* child : overlay->findChildren<OnboardingToastCard*>())
                if (child->item().id == id)
                    card = child;
            // `EXPECT` with an early return is used because a failing `ASSERT` returns no value,
            // and this lambda has to return an image.
            EXPECT_TRUE(card);
            if (!card)
                return frame;
            const Pose pose = overlay->poseOf(id);
            // This sets the fade on the overlay's own card, not on a copy, which matters for the
            // order of the two drawings below.
            card->setContentOpacity(pose.contentOpacity);
            const int height = card->heightForWidth(overlay->width());
            // Cards stand on the overlay's bottom edge: in an overlay 150 high, a card 120 high
            // starts at row 30.
            const QRect geometry(0, overlay->height() - height, overlay->width(), height);
            QImage image(geometry.size() * scale, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(scale);
            image.fill(Qt::transparent);
            // `DrawChildren` without the window background flag keeps the area around the card
            // transparent.
            card->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            // The pose gives its blur in logical points and the image is in device pixels, so a
            // blur of 4 at a ratio of 2 becomes 8.
            if (pose.blur > 0)
                image = gaussianBlurred(image, pose.blur * scale);
            const QRectF plate = card->plateRect().translated(geometry.topLeft());
            const QPointF anchor(plate.center().x(), plate.bottom());
            painter.save();
            painter.setOpacity(pose.opacity);
            // The painter applies these calls to a point in reverse order: the card is scaled
            // about the middle of its plate's bottom edge and then moved by the offset, so the
            // offset itself is not scaled.
            painter.translate(0, pose.offsetY);
            painter.translate(anchor);
            painter.scale(pose.scale, pose.scale);
            painter.translate(-anchor);
            painter.drawImage(QRectF(geometry), image);
            painter.restore();
        }
        return frame;
    };
    // Renders the overlay through its own painting code into an image of the same size and format
    // as `drawnAnew` makes, so the two can be compared pixel by pixel.
    auto drawnNow = [&](qreal scale) {
        QImage frame(overlay->size() * scale, QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(scale);
        frame.fill(Qt::transparent);
        overlay->render(&frame, QPoint(), QRegion(), QWidget::DrawChildren);
        return frame;
    };

    clickDismiss();
    ASSERT_TRUE(overlay->dismissingID());
    // The steps add up to 0, 0.03 and so on to 0.18 s, all short of the 0.2 s at which the
    // dismissal ends and `dismissingID` becomes empty.
    for (const double step : {0.0, 0.03, 0.03, 0.03, 0.03, 0.03, 0.03}) {
        scheduler.advance(step);
        ASSERT_TRUE(overlay->dismissingID());
        for (const qreal scale : {1.0, 2.0}) {
            // The overlay's own frame is taken first, since `drawnAnew` changes the content
            // opacity of the cards it borrows.
            const QImage kept = drawnNow(scale);
            const QImage anew = drawnAnew(scale);
            ASSERT_EQ(kept.size(), anew.size());
            // Levels apart, over the four channels of every pixel.
            double sum = 0;
            int worst = 0;
            for (int y = 0; y < kept.height(); ++y) {
                // In this format each pixel is one 32-bit value, so a scan line can be read as
                // `QRgb`. The shifts below pick out blue, green, red and alpha in turn.
                const auto* a = reinterpret_cast<const QRgb*>(kept.constScanLine(y));
                const auto* b = reinterpret_cast<const QRgb*>(anew.constScanLine(y));
                for (int x = 0; x < kept.width(); ++x) {
                    for (const int shift : {0, 8, 16, 24}) {
                        const int apart = std::abs(int((a[x] >> shift) & 0xff) - int((b[x] >> shift) & 0xff));
                        sum += apart;
                        worst = std::max(worst, apart);
                    }
                }
            }
            // Four channels per pixel: a frame of 420 by 100 has 168,000 values, so a mean of 1.5
            // allows a summed difference of 252,000. The separate limit on the worst value catches
            // a small spot that the mean would hide.
            const double mean = sum / (4.0 * kept.width() * kept.height());
            std::printf("dismissal at %.2f s, %.0fx: mean %.3f, worst %d levels apart\n", scheduler.now(), scale,
                        mean, worst);
            // Mixing the kept pictures differs most in the leaving card's
            // blur and in glyphs drawn over the faded icon tile.
            EXPECT_LE(mean, 1.5) << scheduler.now() << " s at " << scale << "x";
            EXPECT_LE(worst, 48) << scheduler.now() << " s at " << scale << "x";
        }
    }
}
