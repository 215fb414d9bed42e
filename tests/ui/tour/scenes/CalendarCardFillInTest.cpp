/*
 * Checks the meeting calendar card in its two forms: the one that fills in by stages and the
 * complete one of the details sheet. Both are drawn into a transparent image and judged by alpha
 * alone, so no reference pictures are needed. The filling form starts empty, gains background,
 * title and names at the hand-over, and gains the time at the reveal. Its line positions can be
 * read before anything is drawn.
 */
#include "input/PasteClipboard.h"
#include "support/EventLoop.h"
#include "ui/history/AnimatedCopyButton.h"
#include "ui/history/MeetingCalendarDetails.h"
#include "ui/onboarding/kit/OnboardingStepEntrance.h"

#include <QImage>
#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

namespace velm {
namespace {

class NoClipboard final : public PasteClipboard {
public:
    std::optional<std::vector<PasteboardItem>> backupItems() override { return std::nullopt; }
    bool setString(const QString&, bool) override { return true; }
    bool isOwnChange() const override { return true; }
    void restoreItems(const std::vector<PasteboardItem>&) override {}
};

const QStringList kNames{QStringLiteral("Maren"), QStringLiteral("Tobin")};

// DrawChildren leaves out the window background, so pixels the card does not paint stay
// transparent. Rendering this way also works for a card that was never shown.
QImage renderCard(MeetingCalendarDetails& card)
{
    QImage image(card.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    card.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

/// The summed opacity of an area.
qint64 ink(const QImage& image, const QRect& area)
{
    // QRect's bottom and right are the last row and column inside it, hence the <= in both loops.
    // The area must lie within the image.
    qint64 sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            sum += qAlpha(image.pixel(x, y));
    }
    return sum;
}

// Any alpha above 0 counts as one, so a faint antialiased edge weighs as much as a solid stroke,
// unlike in ink.
int inkedPixels(const QImage& image, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0)
                ++count;
        }
    }
    return count;
}

TEST(CalendarCardFillIn, PublishesItsThreeLinesWhileInvisible)
{
    QWidget holder;
    // With a scale of 0 the reveal takes no time: arrival is 1 as soon as setRevealed returns,
    // without an event loop.
    holder.setProperty(OnboardingStepEntrance::kDurationScaleProperty, 0.0);
    // The card is also a child of holder. Declared after it, the card is destroyed first and
    // leaves its parent, so it is not deleted twice.
    std::unique_ptr<MeetingCalendarDetails> card(
        MeetingCalendarDetails::fillingIn(QStringLiteral("Friday lunch"), kNames, QStringLiteral("10:15 AM"), &holder));
    card->setGeometry(0, 0, 268, 150);
    ASSERT_FALSE(card->isVisible());
    EXPECT_TRUE(card->fillsIn());
    EXPECT_FALSE(card->isRevealed());
    EXPECT_FALSE(card->handedOver());

    const MeetingCalendarDetailsLines lines = card->lines();
    ASSERT_TRUE(lines.hasAll());
    EXPECT_EQ(*lines.card, QRectF(0, 0, 268, 150));
    // The title's own text, from the card's padding; the names below it.
    EXPECT_EQ(lines.title->topLeft(), QPointF(16, 14));
    EXPECT_GT(lines.title->width(), 20);
    // 268 - 32 is the width left between paddings of 16. Staying below it shows that the rectangle
    // follows the text, not the whole column.
    EXPECT_LT(lines.title->width(), 268 - 32);
    EXPECT_GT(lines.names->top(), lines.title->bottom());
    EXPECT_EQ(lines.names->left(), 16);

    // Before the hand-over nothing shows: no background, no lines.
    EXPECT_EQ(inkedPixels(renderCard(*card), card->rect()), 0);

    card->setHandedOver(true);
    const QImage handedOver = renderCard(*card);
    EXPECT_GT(inkedPixels(handedOver, lines.title->toRect()), 20);
    EXPECT_GT(inkedPixels(handedOver, lines.names->toRect()), 20);
    // The background is there, the time not yet.
    EXPECT_GT(qAlpha(handedOver.pixel(134, 145)), 0);
    EXPECT_DOUBLE_EQ(card->arrival(), 0);
    // The hand-over must not move the lines, since their positions were read while the card was
    // still empty.
    EXPECT_EQ(card->lines(), lines);

    card->setRevealed(true);
    EXPECT_DOUBLE_EQ(card->arrival(), 1);
    card->setRevealed(false);
    EXPECT_DOUBLE_EQ(card->arrival(), 0);
}

TEST(CalendarCardFillIn, TheTimeArrivesOverTheDurationScaleAndGoesAtOnce)
{
    QWidget holder;
    holder.setProperty(OnboardingStepEntrance::kDurationScaleProperty, 0.25);
    auto* card =
        MeetingCalendarDetails::fillingIn(QStringLiteral("Friday lunch"), kNames, QStringLiteral("10:15 AM"), &holder);
    card->setGeometry(0, 0, 268, 150);
    holder.resize(300, 200);
    holder.show();
    card->setHandedOver(true);
    // This spans x 134 to 258 and y 10 to 34, in the right half of the title's row. The background
    // counts here too, so the time shows as a gain over the earlier sum.
    const QRect timeArea(268 / 2, 10, 268 / 2 - 10, 24);
    const qint64 before = ink(renderCard(*card), timeArea);
    card->setRevealed(true);
    EXPECT_LT(card->arrival(), 1);
    ASSERT_TRUE(test::waitUntil([&] { return card->arrival() >= 1; }));
    EXPECT_GT(ink(renderCard(*card), timeArea), before + 1000);
    card->setRevealed(false);
    EXPECT_DOUBLE_EQ(card->arrival(), 0);
    EXPECT_EQ(ink(renderCard(*card), timeArea), before);
}

TEST(CalendarCardFillIn, TheDetailsSheetsCardKeepsItsCompleteForm)
{
    NoClipboard clipboard;
    MeetingCalendarDetails card(clipboard, QStringLiteral("Weekly planning"), kNames, QStringLiteral("event-1"));
    card.resize(300, card.sizeHint().height());
    EXPECT_FALSE(card.fillsIn());
    EXPECT_TRUE(card.isRevealed());
    EXPECT_TRUE(card.handedOver());
    ASSERT_NE(card.copyButton(), nullptr);
    const MeetingCalendarDetailsLines lines = card.lines();
    EXPECT_TRUE(lines.card);
    EXPECT_FALSE(lines.names);
    // Its background and title show from the start.
    const QImage image = renderCard(card);
    EXPECT_GT(qAlpha(image.pixel(150, 4)), 0);
    EXPECT_GT(inkedPixels(image, QRect(16, 10, 100, 24)), 20);
}

} // namespace
} // namespace velm
