/*
 * Checks the warning card from its keys and layout to its painted colours, and the effect that
 * fades, shrinks and blurs it on the way in. Layout tests read geometry from cards that are never
 * shown, while the key test needs a real active window. Colour tests render the card to an image
 * under a given palette. The effect tests build the expected frame by hand from a plain picture of
 * the card and compare it with what the effect paints, exactly where there is no blur and within
 * limits where there is.
 */
#include "DialogTestSupport.h"
#include "support/EventLoop.h"
#include "support/GlyphContrast.h"
#include "ui/dialogs/WarningCardButton.h"
#include "ui/dialogs/WarningCardEffect.h"
#include "ui/dialogs/WarningIconPainter.h"
#include "ui/dialogs/WarningModalView.h"
#include "ui/kit/KitColors.h"

#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using namespace velm;

namespace {

/// A card in a window of its own that has the keyboard.
struct ActiveCard {
    // The window owns the card as its parent and deletes it. The handlers capture this, so the
    // struct has to stay where it was built.
    explicit ActiveCard(const WarningConfig& config) : card(new WarningModalView(config, false, &window))
    {
        window.resize(card->size());
        window.show();
        window.activateWindow();
        // Key handling depends on the window being active, so the wait comes before the first
        // press; a failure here explains missing presses in the test that follows.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        QObject::connect(card, &WarningModalView::primaryPressed, [this] { ++primary; });
        QObject::connect(card, &WarningModalView::secondaryPressed, [this] { ++secondary; });
    }
    // Sent to the window and not to a button, as when no button has been given the focus by the
    // user.
    void press(Qt::Key key) { QTest::keyClick(&window, key); }

    // Has to stay declared before card: members are built in this order, and the card's
    // constructor is given the address of this window.
    QWidget window;
    WarningModalView* card;
    int primary = 0;
    int secondary = 0;
};

} // namespace

TEST(WarningCard, ReturnAndEscapeFollowTheRoleAndTheCancelKey)
{
    struct Case {
        const char* name;
        WarningConfig config;
        int primaryOnReturn;
        int secondaryOnEscape;
    };
    // The numbers are the presses expected from one Return and one Escape. Return does nothing on
    // a destructive card, so a deletion is not confirmed by a stray key. Escape presses the second
    // button only where that button is a cancel; "not now" does not count as one.
    const Case cases[] = {
        {"destructive with cancel", WarningConfig::deleteModelConfirmation(QStringLiteral("Base")), 0, 1},
        {"lid: normal, not cancel", WarningConfig::lidClosed(), 1, 0},
        {"accessibility: not now", WarningConfig::accessibilityRequired(), 1, 0},
        {"dark, one button", WarningConfig::noCompatibleModes(), 1, 0},
    };
    for (const Case& c : cases) {
        // A new card for each case, so the counters start at 0.
        ActiveCard card(c.config);
        card.press(Qt::Key_Return);
        card.press(Qt::Key_Enter);
        card.press(Qt::Key_Escape);
        // Twice the number, because Return and the keypad's Enter were both pressed and must act
        // alike.
        EXPECT_EQ(card.primary, 2 * c.primaryOnReturn) << c.name;
        EXPECT_EQ(card.secondary, c.secondaryOnEscape) << c.name;
    }
}

TEST(WarningCard, LogoFanAnglesOrderAndSizes)
{
    const QRectF row(0, 0, 228, 64);
    // A single logo is 64 points, upright and centred; from the fan of two or more the tests see
    // smaller, tilted ones.
    const QList<WarningIconPainter::LogoPlacement> one = WarningIconPainter::logoFan(1, row, ContentAlignment::center);
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].rect.size(), QSizeF(64, 64));
    EXPECT_EQ(one[0].angle, 0);
    EXPECT_EQ(one[0].rect.center().x(), row.center().x());

    const QList<WarningIconPainter::LogoPlacement> six = WarningIconPainter::logoFan(6, row, ContentAlignment::leading);
    ASSERT_EQ(six.size(), 6);
    // Drawn last to first, so the first lies on top.
    QList<int> order;
    for (const auto& placement : six)
        order.append(placement.index);
    EXPECT_EQ(order, (QList<int>{5, 4, 3, 2, 1, 0}));
    // Indexed by the logo's own index and not by its place in the list, which runs backwards. The
    // sixth logo has the same angle as the first.
    const qreal angles[] = {-8, 5, -4, 7, -6, -8};
    for (const auto& placement : six) {
        EXPECT_EQ(placement.angle, angles[placement.index]) << placement.index;
        EXPECT_EQ(placement.rect.size(), QSizeF(44, 44));
    }
    // Neighbours overlap by 10 points; the leading fan starts at the edge.
    EXPECT_EQ(six.last().rect.left(), 0);
    // Entries 4 and 5 are logos 1 and 0, and each starts 34 points after the one before: 44 wide
    // less the overlap of 10.
    EXPECT_EQ(six[4].rect.left() - six[5].rect.left(), 34);
}

TEST(WarningCard, NoIconRowWithoutAnIcon)
{
    WarningModalView plain(WarningConfig::noCompatibleModes(), false);
    EXPECT_TRUE(plain.iconRowRect().isEmpty());
    // findChildren lists children in the order they were added and the title comes first; value(0)
    // gives null for an empty list, which the assertion catches. The geometry is already final, as
    // the card lays itself out without being shown.
    const QLabel* title = plain.findChildren<QLabel*>().value(0);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->geometry().top(), WarningModalView::kTopMargin);

    WarningModalView withIcon(WarningConfig::accessibilityRequired(), false);
    EXPECT_EQ(withIcon.iconRowRect().height(), 64);
    // Top margin 20, icon row 64 and a gap of 16 put the title at 100.
    EXPECT_EQ(withIcon.findChildren<QLabel*>().value(0)->geometry().top(), 20 + 64 + 16);
    EXPECT_EQ(withIcon.width(), WarningConfig::accessibilityRequired().effectiveWidth());
}

TEST(WarningCard, TintDependsOnAlignmentInDarkAndNotInLight)
{
    // Sample the card's plain area (left of the title, under the top edge).
    const auto sample = [](ColorScheme scheme, ContentAlignment alignment) {
        WarningConfig config = WarningConfig::noCompatibleModes();
        config.contentAlignment = alignment;
        // One letter keeps the title clear of the sampled point in either alignment.
        config.title = QStringLiteral("T");
        WarningModalView card(config, false);
        // The image behind the card is clear, so the card has to paint its own opaque ground for
        // the sampled colour to be the one seen.
        card.setOpaque(true);
        card.setPalette(test::paletteFor(scheme));
        const QImage image = test::render(card);
        return image.pixelColor(card.width() - 40, 12);
    };
    const QColor darkCenter = sample(ColorScheme::dark, ContentAlignment::center);
    const QColor darkLeading = sample(ColorScheme::dark, ContentAlignment::leading);
    // In dark the centred card is the darker of the two; in light both must be the very same
    // colour.
    EXPECT_LT(darkCenter.lightness(), darkLeading.lightness());
    const QColor lightCenter = sample(ColorScheme::light, ContentAlignment::center);
    const QColor lightLeading = sample(ColorScheme::light, ContentAlignment::leading);
    EXPECT_EQ(lightCenter, lightLeading);
    EXPECT_GT(lightCenter.lightness(), darkLeading.lightness());
}

TEST(WarningCard, ButtonsAndTheirLooks)
{
    WarningModalView horizontal(WarningConfig::deleteModelConfirmation(QStringLiteral("Base")), false);
    const QRect secondary = horizontal.secondaryButton()->geometry();
    const QRect primary = horizontal.primaryButton()->geometry();
    EXPECT_LT(secondary.left(), primary.left());
    EXPECT_EQ(secondary.width(), primary.width());
    EXPECT_EQ(secondary.top(), primary.top());

    WarningModalView single(WarningConfig::noCompatibleModes(), false);
    // isVisibleTo asks whether the button would show if the card did. The card is never shown, so
    // isVisible() would be false for either button and prove nothing.
    EXPECT_FALSE(single.secondaryButton()->isVisibleTo(&single));
    // The lone button spans the card's 260 points less 16 on each side.
    EXPECT_EQ(single.primaryButton()->width(), 260 - 32);

    WarningModalView vertical(WarningConfig::lidClosed(), false);
    // QRect::bottom() is the last row inside the rectangle, so 1 more is its true lower edge; the
    // other 6 are the gap between the buttons.
    EXPECT_EQ(vertical.secondaryButton()->geometry().top(), vertical.primaryButton()->geometry().bottom() + 1 + 6);

    using Kind = WarningCardButton::Kind;
    EXPECT_EQ(WarningCardButton::fillColor(Kind::primary, PrimaryButtonRole::normal, ColorScheme::light),
              QColor(0x00, 0x91, 0xFF));
    EXPECT_EQ(WarningCardButton::textColor(Kind::secondary, PrimaryButtonRole::normal, ColorScheme::dark),
              QColor(Qt::white));
}

// One red for every destructive action, the design's: each appearance's red
// keeps its hue, and the warning card's destructive label, drawn in it, reads
// at 4.5:1 on its tinted capsule in both appearances.
TEST(WarningCard, TheDestructiveLabelIsTheDesignsRedAndReadsOnItsButton)
{
    const QColor design = appRed();
    EXPECT_EQ(design, QColor::fromRgbF(0.83f, 0.25f, 0.18f));
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
        const QColor red = destructiveRed(scheme);
        // Hue runs from 0 to 1 around the circle, so 0.005 allows 1.8 degrees. Lightness and
        // saturation may differ between appearances.
        EXPECT_NEAR(red.hsvHueF(), design.hsvHueF(), 0.005) << red.name().toStdString();
        // Ties the label to destructiveRed, so the contrast measured below is that of the shared
        // red and not of a colour private to the button.
        EXPECT_EQ(
            WarningCardButton::textColor(WarningCardButton::Kind::primary, PrimaryButtonRole::destructive, scheme),
            red);

        WarningModalView card(WarningConfig::deleteModelConfirmation(QStringLiteral("Base")), false);
        card.setOpaque(true);
        card.setPalette(test::paletteFor(scheme));
        const QImage picture = test::render(card);
        const QRect button = card.primaryButton()->geometry();
        // The inset of 8 and 4 points cuts off the capsule's round ends and rim, leaving the label
        // on its tint as the two colours to compare.
        EXPECT_GE(test::glyphContrast(picture, button.adjusted(8, 4, -8, -4)), 4.5) << red.name().toStdString();
    }
}

TEST(WarningCard, LongMessagesGrowTheCardAndMarkupStaysText)
{
    WarningConfig config = WarningConfig::noCompatibleModes();
    // Built before the message is changed, so it keeps the short text for comparison.
    WarningModalView shortCard(config, false);
    // 33 characters repeated 20 times, 660 in all, enough to wrap over many lines.
    config.message = QString(QStringLiteral("A long message that keeps going. ")).repeated(20);
    WarningModalView longCard(config, false);
    EXPECT_GT(longCard.height(), shortCard.height() + 100);
    // The long text also widens the card: the same warning with its own short message is 260
    // points wide in the button test above.
    EXPECT_EQ(longCard.width(), 300);

    // A command part holding markup shows the markup's characters.
    WarningConfig parts = WarningConfig::disableAgentForSession(QStringLiteral("claude-code"));
    (*parts.messageParts)[1].text = QStringLiteral("<b>bold</b>");
    WarningModalView card(parts, false);
    const QList<QLabel*> labels = card.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    // The message label holds rich text, so the part has to be escaped on its way in: the entities
    // seen here are drawn as the characters < and >. The title needs no escaping because its label
    // is plain text.
    EXPECT_TRUE(labels[1]->text().contains(QStringLiteral("&lt;b&gt;bold&lt;/b&gt;")));
    EXPECT_EQ(labels[0]->textFormat(), Qt::PlainText);
}

TEST(WarningCard, UnknownModelsStillTakeTheirPlaceInTheFan)
{
    WarningConfig config = WarningConfig::noCompatibleModes();
    config.iconSpec = IconSpec::modelLogos({QStringLiteral("no-such-model"), QStringLiteral("k4-mini")});
    WarningModalView card(config, false);
    card.setPalette(test::paletteFor(ColorScheme::light));
    const QImage image = test::render(card);
    // Both positions are painted: the unknown one with the product's own tile.
    const auto fan = WarningIconPainter::logoFan(2, card.iconRowRect(), ContentAlignment::leading);
    for (const auto& placement : fan)
        EXPECT_GT(image.pixelColor(placement.rect.center().toPoint()).alpha(), 200) << placement.index;
}

TEST(WarningCardEffect, HalfwayTheCardIsFadedSmallerAndSoftUnlessMotionIsReduced)
{
    // A solid square with the effect, on a transparent stage.
    const auto halfway = [](bool reduced) {
        // The 100-point square starts at 10, which leaves a 10-point border where blur can spill
        // and be seen.
        QWidget stage;
        stage.resize(120, 120);
        auto* square = new QWidget(&stage);
        square->setGeometry(10, 10, 100, 100);
        square->setAutoFillBackground(true);
        QPalette palette = square->palette();
        palette.setColor(QPalette::Window, Qt::black);
        square->setPalette(palette);
        auto* effect = new WarningCardEffect(square);
        effect->setReducedMotion(reduced);
        effect->setShown(0.5);
        // The square takes ownership of the effect, so nothing has to delete it here.
        square->setGraphicsEffect(effect);
        return test::render(stage);
    };
    const QImage moving = halfway(false);
    const QImage reduced = halfway(true);
    // Both fade: the middle is half covered.
    EXPECT_NEAR(moving.pixelColor(60, 60).alphaF(), 0.5, 0.03);
    EXPECT_NEAR(reduced.pixelColor(60, 60).alphaF(), 0.5, 0.03);
    // Reduced motion keeps the full size and the sharp edge; the motion
    // shrinks the card by 2 % (one point of 100 each side) and softens it.
    EXPECT_NEAR(reduced.pixelColor(10, 60).alphaF(), 0.5, 0.03);
    // Column 10 was the square's first; scaled to 98 points the square now starts at 11, and what
    // is left here is the faint spill of the blur.
    EXPECT_LT(moving.pixelColor(10, 60).alphaF(), 0.2);
    // Just outside the square nothing may show, so a blur under reduced motion would be caught.
    EXPECT_EQ(reduced.pixelColor(9, 60).alpha(), 0);
}

// Where the card is not blurred, a frame is its picture faded, scaled about
// its centre and drawn without smoothing onto what lies below: pixel for
// pixel, at one and two pixels a point, on an opaque and a clear stage.
TEST(WarningCardEffect, AFrameIsThePictureFadedAndScaledPixelForPixel)
{
    // Frames with motion start at 0.94, where the blur left over rounds to none; earlier ones
    // could not match a sharp picture. Reduced motion has no blur, so its frames can come from
    // anywhere in the entrance.
    const struct {
        bool reduced;
        qreal shown;
    } frames[] = {{true, 0.1}, {true, 0.35}, {true, 0.5}, {true, 0.8}, {false, 0.94}, {false, 0.97}, {false, 0.99}};
    // Unlike test::render this draws the stage's own background too, which the opaque case needs,
    // and takes a pixel ratio: at 2 the image has 920 by 640 pixels for a stage of 460 by 320
    // points.
    const auto stageImage = [](QWidget& stage, qreal ratio) {
        QImage image(stage.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        stage.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        return image;
    };
    for (const bool opaque : {true, false}) {
        for (const qreal ratio : {1.0, 2.0}) {
            for (const auto& frame : frames) {
                SCOPED_TRACE(testing::Message() << (opaque ? "opaque" : "clear") << " stage, ratio " << ratio
                                                << ", shown " << frame.shown << (frame.reduced ? ", reduced" : ""));
                QWidget stage;
                stage.resize(460, 320);
                stage.setPalette(test::paletteFor(ColorScheme::light));
                stage.setAutoFillBackground(opaque);
                auto* card = new WarningModalView(WarningConfig::lidClosed(), true, &stage);
                card->move(17, 9);
                // The card's picture is taken before the effect is set, so it is the plain card at
                // full size and opacity.
                QImage picture(card->size() * ratio, QImage::Format_ARGB32_Premultiplied);
                picture.setDevicePixelRatio(ratio);
                picture.fill(Qt::transparent);
                card->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);

                auto* effect = new WarningCardEffect(card);
                effect->setReducedMotion(frame.reduced);
                effect->setShown(frame.shown);
                card->setGraphicsEffect(effect);
                const QImage painted = stageImage(stage, ratio);

                // With the card hidden the second render gives the bare stage, onto which the
                // expected frame is then painted by hand.
                card->hide();
                QImage expected = stageImage(stage, ratio);
                QPainter painter(&expected);
                painter.setOpacity(frame.shown);
                const QRectF target(card->geometry());
                // The scale runs straight from kHiddenScale at 0 to 1 at fully shown; reduced
                // motion stays at 1.
                const qreal scale = frame.reduced ? 1
                                                  : WarningCardEffect::kHiddenScale +
                                                        (1 - WarningCardEffect::kHiddenScale) * frame.shown;
                // Moving to the centre, scaling and moving back keeps the card's centre where it
                // is; scaling alone would pull the card towards the stage's corner. No smoothing
                // hint is set, as the effect's own frame has to be drawn without it.
                painter.translate(target.center());
                painter.scale(scale, scale);
                painter.translate(-target.center());
                painter.drawImage(target, picture);
                painter.end();
                // QImage's comparison takes in the pixels themselves, so one level of difference
                // in one channel fails.
                EXPECT_TRUE(painted == expected);
            }
        }
    }
}

// A blurred frame as the effect drew it when each quarter-point level was
// blurred by Qt's blur effect: mixing the few levels it keeps looks the same
// within a few levels.
TEST(WarningCardEffect, ABlurredFrameLooksAsWhenEachLevelWasBlurredByQt)
{
    // Blurs a picture through a throwaway scene, the usual way to run a graphics effect on an
    // image. The scene owns the item and the item owns the effect, so both go when the function
    // returns.
    const auto qtBlurred = [](const QImage& source, qreal radiusPixels) {
        QGraphicsScene scene;
        auto* item = scene.addPixmap(QPixmap::fromImage(source));
        auto* blur = new QGraphicsBlurEffect;
        blur->setBlurRadius(radiusPixels);
        blur->setBlurHints(QGraphicsBlurEffect::PerformanceHint);
        item->setGraphicsEffect(blur);
        QImage result(source.size(), QImage::Format_ARGB32_Premultiplied);
        result.fill(Qt::transparent);
        QPainter painter(&result);
        // The source rectangle is fixed to the picture's size. Left empty, it would be the scene's
        // bounds, which can grow with the blur, and the result would be shifted and scaled.
        scene.render(&painter, QRectF(), QRectF(0, 0, result.width(), result.height()));
        return result;
    };
    for (const qreal ratio : {1.0, 2.0}) {
        for (const qreal shown : {0.05, 0.2, 0.4, 0.5, 0.65, 0.8, 0.9}) {
            SCOPED_TRACE(testing::Message() << "ratio " << ratio << ", shown " << shown);
            QWidget stage;
            stage.resize(460, 320);
            stage.setPalette(test::paletteFor(ColorScheme::light));
            auto* card = new WarningModalView(WarningConfig::lidClosed(), true, &stage);
            card->move(17, 9);
            QImage picture(card->size() * ratio, QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::transparent);
            {
                QImage scaled(card->size() * ratio, QImage::Format_ARGB32_Premultiplied);
                scaled.setDevicePixelRatio(ratio);
                scaled.fill(Qt::transparent);
                card->render(&scaled, QPoint(), QRegion(), QWidget::DrawChildren);
                // An image made over the raw pixels has a ratio of 1, so the blur works in pixels
                // and not in points. copy() gives it memory of its own before scaled goes out of
                // scope.
                picture = QImage(scaled.constBits(), scaled.width(), scaled.height(), scaled.bytesPerLine(),
                                 scaled.format())
                              .copy();
            }
            // Rounds to the nearest quarter point: a blur of 0.6 is 2.4 quarters, so 2, and
            // becomes 0.5.
            const qreal blur = std::round(WarningCardEffect::kHiddenBlur * (1 - shown) / 0.25) * 0.25;
            // Guards the choice of frames: one so late that its blur rounds to 0 belongs in the
            // exact test above.
            ASSERT_GT(blur, 0);
            // From points to pixels by the ratio, then doubled for Qt's radius: a blur of 0.5 at
            // ratio 2 gives 2 pixels.
            QImage level = qtBlurred(picture, blur * ratio * 2);
            level.setDevicePixelRatio(ratio);

            auto* effect = new WarningCardEffect(card);
            // Reduced motion is not set, so this relies on the effect starting out with motion on.
            effect->setShown(shown);
            card->setGraphicsEffect(effect);
            QImage painted(stage.size() * ratio, QImage::Format_ARGB32_Premultiplied);
            painted.setDevicePixelRatio(ratio);
            painted.fill(Qt::transparent);
            // Children only, so both images have a clear ground and differences in alpha around
            // the card's edge count as well.
            stage.render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);

            QImage expected(stage.size() * ratio, QImage::Format_ARGB32_Premultiplied);
            expected.setDevicePixelRatio(ratio);
            expected.fill(Qt::transparent);
            {
                QPainter painter(&expected);
                painter.setOpacity(shown);
                const QRectF target(card->geometry());
                const qreal scale = WarningCardEffect::kHiddenScale + (1 - WarningCardEffect::kHiddenScale) * shown;
                painter.translate(target.center());
                painter.scale(scale, scale);
                painter.translate(-target.center());
                painter.drawImage(target, level);
            }
            double sum = 0;
            int worst = 0;
            for (int y = 0; y < painted.height(); ++y) {
                // Both images are 32 bits a pixel, so a scan line can be read as QRgb values.
                const auto* a = reinterpret_cast<const QRgb*>(painted.constScanLine(y));
                const auto* b = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
                for (int x = 0; x < painted.width(); ++x)
                    for (const int shift : {0, 8, 16, 24}) {
                        // Each channel is made an int before the subtraction; QRgb is unsigned,
                        // and 0x10 less 0x20 would wrap to a huge number.
                        const int d = std::abs(int((a[x] >> shift) & 0xff) - int((b[x] >> shift) & 0xff));
                        sum += d;
                        worst = std::max(worst, d);
                    }
            }
            // Averaged over four channels of the whole stage, clear parts included, which pulls
            // the mean down; the worst single difference is kept beside it to catch a small bad
            // spot.
            const double mean = sum / (4.0 * painted.width() * painted.height());
            std::printf("card at %.0fx, shown %.2f (blur %.2f): mean %.3f, worst %d levels apart\n", ratio, shown,
                        blur, mean, worst);
            // Below a point Qt's blur is no Gaussian: the last frames of the
            // entrance differ most, at the sharpest edges.
            EXPECT_LE(mean, blur < 0.75 ? 3.0 : 2.0);
            EXPECT_LE(worst, blur < 0.75 ? 128 : 32);
        }
    }
}
