// The current-meeting card: the latest line fitted into two lines with the
// bundled test font, its height, its pulse, its shadow and its border glow.
#include "MeetingsListFixture.h"
#include "support/DifferingPixels.h"
#include "ui/aurora/AuroraFrames.h"

#include "ui/aurora/AuroraView.h"
#include "ui/meeting/list/MeetingCurrentCard.h"
#include "ui/meeting/list/MeetingLatestLine.h"
#include "ui/meeting/list/MeetingLivePulse.h"

#include <QPainter>
#include <QTest>
#include <QVariantAnimation>

#include <functional>

namespace velm {
namespace {

using namespace MeetingLatestLine;
using test::differingPixels;
using test::meanAlpha;

class MeetingLatestLineTest : public ::testing::Test {
protected:
    void SetUp() override { test::pinMeetingsListTestFont(); }
    qreal twoLines() const { return 2 * lineHeight() + 1; }
};

TEST_F(MeetingLatestLineTest, UsesTheBundledFont)
{
    EXPECT_EQ(QFontInfo(lineFont()).family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(lineFont().pixelSize(), 13);
    EXPECT_GE(speakerFont().weight(), QFont::Medium);
}

TEST_F(MeetingLatestLineTest, LinesThatFitOrAreNotMeasuredYetPassUnchanged)
{
    const struct {
        const char* line;
        qreal width;
    } cases[] = {
        {"We  ship   on Friday.", 400}, // fits: spacing as received
        {"A long line that would never fit into a width this narrow at all", 0},
        {"A long line that would never fit into a width this narrow at all", -5},
        {"", 300},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fitLatestLine(QString::fromUtf8(c.line), QStringLiteral("Speaker 1"), 2, c.width),
                  QString::fromUtf8(c.line))
            << c.line;
}

TEST_F(MeetingLatestLineTest, ALongLineKeepsTheShortestTailThatFits)
{
    QStringList words;
    for (int i = 0; i < 60; ++i)
        words << QStringLiteral("word%1").arg(i);
    const QString line = words.join(QStringLiteral("  ")); // double spaces: rejoined with single ones
    for (const std::optional<QString>& speaker :
         {std::optional<QString>(), std::optional(QStringLiteral("Speaker 2"))}) {
        for (const qreal width : {160.0, 260.0, 480.0}) {
            const QString fitted = fitLatestLine(line, speaker, 2, width);
            ASSERT_FALSE(fitted.isEmpty());
            EXPECT_FALSE(fitted.startsWith(QChar(0x2026))) << "no ellipsis in front";
            const QStringList kept = fitted.split(QLatin1Char(' '));
            EXPECT_EQ(kept, words.mid(words.size() - kept.size())) << "a tail of the words";
            EXPECT_TRUE(latestLineFits(fitted, speaker, width, twoLines()));
            const QString oneMore = words.mid(words.size() - kept.size() - 1).join(QLatin1Char(' '));
            EXPECT_FALSE(latestLineFits(oneMore, speaker, width, twoLines())) << "the shortest start that fits";
        }
    }
    // The speaker label takes room: with it, fewer words are left.
    EXPECT_LT(fitLatestLine(line, QStringLiteral("A rather long speaker name"), 2, 260).size(),
              fitLatestLine(line, std::nullopt, 2, 260).size());
}

TEST_F(MeetingLatestLineTest, AWordTooLongForTwoLinesIsShownAlone)
{
    const QString giant(200, QLatin1Char('m'));
    EXPECT_EQ(fitLatestLine(QStringLiteral("short ") + giant, std::nullopt, 2, 120), giant);
    EXPECT_EQ(fitLatestLine(giant, std::nullopt, 2, 120), giant);
}

class MeetingCurrentCardTest : public ::testing::Test {
protected:
    void SetUp() override { test::pinMeetingsListTestFont(); }
    static MeetingCurrentCardModel model(std::optional<QString> line, std::optional<QString> speaker = std::nullopt)
    {
        MeetingCurrentCardModel made;
        made.title = QStringLiteral("Design review");
        made.latestLine = std::move(line);
        made.speaker = std::move(speaker);
        made.speakerColor = MeetingCurrentCardModel::neutralSpeakerColor();
        return made;
    }
    static QPalette palette(bool dark)
    {
        QPalette p;
        p.setColor(QPalette::Window, dark ? QColor(30, 30, 30) : QColor(240, 240, 240));
        p.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
        return p;
    }
};

TEST_F(MeetingCurrentCardTest, KeepsTwoLinesOfRoomWithoutATranscriptAndFitsToItsWidth)
{
    MeetingCurrentCard empty(model(std::nullopt), false);
    MeetingCurrentCard talking(model(QStringLiteral("Hello"), QStringLiteral("Speaker 1")), false);
    EXPECT_EQ(empty.heightForWidth(500), talking.heightForWidth(500));
    EXPECT_GE(empty.heightForWidth(500), int(2 * lineHeight()));
    EXPECT_EQ(empty.shownLine(), QString());
    EXPECT_EQ(empty.accessibleName(), QStringLiteral("Meeting happening now: Design review"));

    QStringList words;
    for (int i = 0; i < 80; ++i)
        words << QStringLiteral("tail%1").arg(i);
    MeetingCurrentCard card(model(words.join(QLatin1Char(' '))), false);
    card.resize(0, 0);
    EXPECT_EQ(card.lineWidth(), 0);
    EXPECT_EQ(card.shownLine(), words.join(QLatin1Char(' '))) << "the whole line before the width is known";
    card.resize(420, card.heightForWidth(420));
    EXPECT_GT(card.lineWidth(), 0);
    EXPECT_TRUE(card.shownLine().endsWith(QStringLiteral("tail79")));
    EXPECT_LT(card.shownLine().size(), words.join(QLatin1Char(' ')).size());
}

TEST_F(MeetingCurrentCardTest, ThePulseRunsForEverWhileShownAndIsAbsentWithReducedMotion)
{
    MeetingCurrentCard still(model(std::nullopt), true);
    EXPECT_EQ(still.pulse()->ring(), nullptr);

    MeetingCurrentCard card(model(std::nullopt), false);
    MeetingLivePulseRing* ring = card.pulse()->ring();
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->animation()->duration(), 1800);
    EXPECT_EQ(ring->animation()->loopCount(), -1);
    EXPECT_FALSE(ring->isPulsing());
    card.resize(420, card.heightForWidth(420));
    card.show();
    EXPECT_TRUE(test::waitUntil([&] { return ring->isPulsing(); }));
    card.hide();
    EXPECT_FALSE(ring->isPulsing());
}

TEST_F(MeetingCurrentCardTest, ThePulseRepaintsAtMostThirtyTimesASecond)
{
    // Every repaint flushes the window: the ring asks for one every other
    // display frame.
    struct PaintTimes : QObject {
        MeetingLivePulseRing* ring = nullptr;
        std::vector<int> at;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                at.push_back(ring->animation()->currentLoopTime());
            return false;
        }
    } paints;
    MeetingLivePulseRing ring;
    paints.ring = &ring;
    ring.installEventFilter(&paints);
    int ticks = 0;
    QObject::connect(ring.animation(), &QVariantAnimation::valueChanged, &ring, [&] { ++ticks; });
    ring.show();
    ASSERT_TRUE(test::waitUntil([&] { return paints.at.size() >= 12; }, 20000));
    ring.hide();
    // Over the pulse's own time from the first paint to the last (a late
    // paint only makes fewer of them), no more than the rate allows.
    int spanMs = 0;
    for (std::size_t i = 1; i < paints.at.size(); ++i) {
        const int gap = paints.at[i] - paints.at[i - 1];
        spanMs += gap >= 0 ? gap : gap + MeetingLivePulseRing::kDurationMs;
    }
    const double shortestGapMs = 0.8 * 1000 / MeetingLivePulseRing::kMostFramesPerSecond;
    EXPECT_LE(double(paints.at.size() - 1), spanMs / shortestGapMs + 2) << "over " << spanMs << " ms";
    EXPECT_LT(int(paints.at.size()), ticks) << "fewer repaints than display frames";
}

TEST_F(MeetingCurrentCardTest, OnlyTheLightAppearanceHasTheListShadowAndItGrowsOnHover)
{
    // Pixels just below the card's shape, where only the shadow paints.
    const auto shadowBelow = [](bool dark, bool hovered) {
        MeetingCurrentCard card(model(QStringLiteral("Hello")), true);
        card.setPalette(palette(dark));
        card.resize(420, card.heightForWidth(420));
        card.setHoveredForPreview(hovered);
        QImage image(card.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        card.render(&image, {}, {}, QWidget::DrawChildren);
        const QRect shape = card.cardRect();
        int alpha = 0;
        for (int dy = 1; dy <= MeetingListCard::kShadowMargin - 1; ++dy)
            alpha += qAlpha(image.pixel(shape.center().x(), shape.bottom() + dy));
        return alpha;
    };
    // Dark: only the kit card's own rim, the same hovered or not.
    EXPECT_EQ(shadowBelow(true, false), shadowBelow(true, true));
    const int rest = shadowBelow(false, false);
    EXPECT_GT(rest, 0);
    EXPECT_NE(rest, shadowBelow(true, false));
    EXPECT_GT(shadowBelow(false, true), rest);
    // Drawn once per size and hover step, then reused.
    const int made = MeetingListCard::shadowPicturesMade();
    shadowBelow(false, false);
    EXPECT_EQ(MeetingListCard::shadowPicturesMade(), made);
}

// Cards of many sizes (a window resized, a list of another width) on the
// pixel grid share the pictures of one small card; off the grid each size
// has its own, and only the latest are kept: the first is drawn again, the
// last is reused.
TEST_F(MeetingCurrentCardTest, CardPicturesOfManySizesShareOneOnTheGridAndKeepOnlyTheLatestOffIt)
{
    const auto paintAt = [this](int width, QPointF offset) {
        MeetingCurrentCard card(model(QStringLiteral("Hello")), true);
        card.resize(width, card.heightForWidth(width));
        EXPECT_GT(card.cardRect().height(), MeetingListCard::kSmallPictureSide) << "stretched both ways";
        QImage image(card.size() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.translate(offset);
        card.render(&painter, {}, {}, QWidget::DrawChildren);
    };
    const QPointF onGrid(0, 0), offGrid(0.5, 0.5);
    paintAt(400, onGrid);
    const int shared = MeetingListCard::shadowPicturesMade();
    for (int width = 600; width < 640; ++width)
        paintAt(width, onGrid);
    EXPECT_EQ(MeetingListCard::shadowPicturesMade(), shared) << "no picture per size";

    paintAt(400, offGrid);
    const int before = MeetingListCard::shadowPicturesMade();
    for (int width = 600; width < 640; ++width)
        paintAt(width, offGrid);
    const int made = MeetingListCard::shadowPicturesMade();
    EXPECT_GT(made, before) << "pictures of their own off the grid";
    paintAt(639, offGrid);
    EXPECT_EQ(MeetingListCard::shadowPicturesMade(), made);
    paintAt(400, offGrid);
    EXPECT_GT(MeetingListCard::shadowPicturesMade(), made);
}

// A card stamped from the small card's picture, stretched along its straight
// edges, shows the pixels its whole picture gives, painted afresh at its own
// size as every card once was; off the pixel grid it is that whole picture.
TEST_F(MeetingCurrentCardTest, StampedCardsShowTheirWholePicturesPixelForPixel)
{
    constexpr int side = MeetingListCard::kSmallPictureSide;
    constexpr int margin = MeetingListCard::kShadowMargin;
    struct Case {
        QSize card;
        qreal ratio;
        QPointF offset;
        bool sharesTheSmallPicture;
    };
    const Case cases[] = {
        {{side, side}, 1, {}, true}, // the small card itself
        {{side + 1, side + 1}, 1, {}, true},
        {{side - 1, side - 1}, 1, {}, false},
        {{601, 97}, 1, {}, true},
        {{640, 66}, 1, {}, true},
        {{333, 47}, 1, {}, true},       // stretched along its width only
        {{side - 1, 301}, 1, {}, true}, // along its height only
        {{side, side}, 2, {}, true},
        {{side + 1, side + 1}, 2, {}, true},
        {{side - 1, side - 1}, 2, {}, false},
        {{601, 97}, 2, {}, true},
        {{333, 47}, 2, {}, true},
        {{side - 1, 301}, 2, {}, true},
        {{601, 97}, 2, {0.5, 1.5}, true}, // half a point is a whole pixel here
        {{601, 97}, 1, {0.5, 0}, false},
        {{333, 47}, 1, {0, 0.25}, false},
        {{601, 97}, 1.25, {}, false},
        {{side + 1, side + 1}, 1.25, {}, false},
    };
    const QPoint at(10, 7);
    const auto canvas = [&](QSize card, qreal ratio, QPointF offset, const std::function<void(QPainter&)>& paint) {
        QImage image((card + QSize(2 * at.x() + 4, 2 * at.y() + 4)) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing); // as the cards paint
        painter.translate(offset);
        paint(painter);
        return image;
    };
    const auto stamped = [&](QSize card, qreal ratio, QPointF offset, ColorScheme scheme, int step) {
        return canvas(card, ratio, offset,
                      [&](QPainter& painter) { MeetingListCard::paintLook(painter, QRect(at, card), scheme, step); });
    };
    for (const Case& c : cases)
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark})
            for (const int step : {0, 5, 10}) {
                SCOPED_TRACE(QStringLiteral("%1x%2 at ratio %3, moved by %4,%5, %6, hover step %7")
                                 .arg(c.card.width())
                                 .arg(c.card.height())
                                 .arg(c.ratio)
                                 .arg(c.offset.x())
                                 .arg(c.offset.y())
                                 .arg(scheme == ColorScheme::dark ? "dark" : "light")
                                 .arg(step)
                                 .toStdString());
                // The whole picture, made as a card's picture is and drawn where the card's goes.
                QImage whole(c.card.grownBy(QMargins(margin, margin, margin, margin)) * c.ratio,
                             QImage::Format_ARGB32_Premultiplied);
                whole.setDevicePixelRatio(c.ratio);
                whole.fill(Qt::transparent);
                {
                    QPainter painter(&whole);
                    MeetingListCard::paintLookDirectly(painter, QRectF(QPointF(margin, margin), QSizeF(c.card)), scheme,
                                                       step);
                }
                const QImage expected = canvas(c.card, c.ratio, c.offset, [&](QPainter& painter) {
                    painter.drawImage(QPointF(at - QPoint(margin, margin)), whole);
                });
                const QImage shown = stamped(c.card, c.ratio, c.offset, scheme, step);
                EXPECT_EQ(differingPixels(shown, expected), 0);
                const QPointF rim = QPointF(at) + c.offset + QPointF(c.card.width() / 2.0, 1);
                EXPECT_GT(qAlpha(shown.pixel((rim * c.ratio).toPoint())), 0) << "a card was drawn";

                // Longer each way it is stretched, the card shares the small
                // card's picture; off the grid it has one of its own. Each
                // time by a length no card has had before, so that a picture
                // of its own is never one left from earlier.
                static int lengthened = 0;
                const int more = 8 * ++lengthened;
                const QSize longer =
                    c.card + QSize(c.card.width() >= side ? more : 0, c.card.height() >= side ? more : 0);
                if (longer == c.card)
                    continue;
                const int made = MeetingListCard::shadowPicturesMade();
                stamped(longer, c.ratio, c.offset, scheme, step);
                EXPECT_EQ(MeetingListCard::shadowPicturesMade() > made, !c.sharesTheSmallPicture);
            }
}

TEST_F(MeetingCurrentCardTest, TheSameModelDoesNotRepaint)
{
    MeetingCurrentCard card(model(QStringLiteral("Hello")), true);
    card.resize(420, card.heightForWidth(420));
    card.show();
    ASSERT_TRUE(test::waitUntil([&] { return card.paintCount() > 0; }));
    const int painted = card.paintCount();
    card.setModel(model(QStringLiteral("Hello")));
    card.setModel(model(QStringLiteral("Hello, all")));
    ASSERT_TRUE(test::waitUntil([&] { return card.paintCount() > painted; }));
    EXPECT_EQ(card.model().latestLine, QStringLiteral("Hello, all"));
}

TEST_F(MeetingCurrentCardTest, RepaintsUnderTheGlowReuseTheTextUntilItsLineOrLookChanges)
{
    MeetingCurrentCard card(model(QStringLiteral("Hello")), true);
    card.setPalette(palette(false));
    card.resize(420, card.heightForWidth(420));
    card.glowSlot()->hide(); // the card's own painting alone
    const auto drawn = [&card] {
        QImage image(card.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        card.render(&image);
        return image;
    };
    const QImage hello = drawn();
    const int drawings = card.textDrawings();
    EXPECT_GE(drawings, 1);
    // The glow's frames repaint the card: the same picture, no new text.
    for (int frame = 0; frame < 5; ++frame)
        EXPECT_EQ(drawn(), hello) << frame;
    EXPECT_EQ(card.textDrawings(), drawings);

    // What the text shows or how it looks draws it again, and the picture follows.
    card.setModel(model(QStringLiteral("Hello, all")));
    const QImage helloAll = drawn();
    EXPECT_EQ(card.textDrawings(), drawings + 1);
    EXPECT_NE(helloAll, hello) << "the new line is shown";
    card.setPalette(palette(true));
    EXPECT_NE(drawn(), helloAll) << "the dark look is shown";
    EXPECT_EQ(card.textDrawings(), drawings + 2);
    card.setPalette(palette(false));
    EXPECT_EQ(drawn(), helloAll);
    card.resize(360, card.heightForWidth(360));
    drawn();
    EXPECT_EQ(card.textDrawings(), drawings + 4);
}

TEST_F(MeetingCurrentCardTest, TheBorderGlowIsLitAlongTheOutlineClearInTheMiddleAndStillWhileHidden)
{
    // The light per appearance: stronger in the dark, in blues either way.
    for (const bool dark : {false, true}) {
        MeetingCurrentCard card(model(QStringLiteral("Hello")), false);
        card.setPalette(palette(dark));
        const AuroraConfig config = card.glow()->config();
        EXPECT_FLOAT_EQ(config.alpha, dark ? 0.85f : 0.70f) << dark;
        EXPECT_GT(config.paletteInner[2], config.paletteInner[0]) << dark;
        EXPECT_TRUE(card.glow()->usesCustomPalette());
    }

    MeetingCurrentCard card(model(QStringLiteral("We ship on Friday.")), false);
    card.setPalette(palette(true));
    AuroraView* glow = card.glow();
    ASSERT_EQ(glow->mask(), AuroraMask::border);
    EXPECT_EQ(glow->parentWidget(), card.glowSlot());
    EXPECT_TRUE(glow->testAttribute(Qt::WA_TransparentForMouseEvents));
    // 30 frames a second at most, whatever the screen's rate; half that on the processor.
    EXPECT_LE(glow->frameRateLimit(), glow->usesOpenGl() ? 30.0 : 15.0);
    card.resize(420, card.heightForWidth(420));
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    // The glow follows the card's shape, one point inside its outline.
    const QRect shape = card.cardRect();
    EXPECT_EQ(glow->mapTo(&card, glow->rect().topLeft()), shape.topLeft() + QPoint(1, 1));
    EXPECT_EQ(glow->size(), shape.size() - QSize(2, 2));
    EXPECT_FLOAT_EQ(glow->preparedConfig().pillCorner, float(MeetingListCard::kCornerRadius - 1) / glow->height());
    card.resize(600, card.heightForWidth(600));
    EXPECT_EQ(glow->size(), card.cardRect().size() - QSize(2, 2)) << "a wider card, a wider glow";

    ASSERT_TRUE(test::waitUntil([&] { return glow->isRunning() && glow->framesDrawn() >= 3; }));
    const QImage frame = glow->processorFrame();
    ASSERT_EQ(frame.size(), glow->size());
    const int w = frame.width(), h = frame.height();
    EXPECT_LT(meanAlpha(frame, QRect(w / 4, h / 3, w / 2, h / 3)), 1.0) << "nothing over the card's words";
    for (const QRect edge :
         {QRect(24, 0, w - 48, 3), QRect(24, h - 3, w - 48, 3), QRect(0, 24, 3, h - 48), QRect(w - 3, 24, 3, h - 48)})
        EXPECT_GT(meanAlpha(frame, edge), 20) << edge.x() << "," << edge.y();

    // On the card as drawn: the middle shows the card alone, the rim is lit.
    const QImage lit = card.grab().toImage();
    glow->hide();
    const QImage plain = card.grab().toImage();
    glow->show();
    const QRect middle(shape.left() + shape.width() / 4, shape.top() + shape.height() / 3, shape.width() / 2,
                       shape.height() / 3);
    const QRect rim(shape.left() + 24, shape.top() + 1, shape.width() - 48, 3);
    const auto difference = [&](QRect area) {
        double sum = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb a = lit.pixel(x, y), b = plain.pixel(x, y);
                sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            }
        return sum / (double(area.width()) * area.height());
    };
    EXPECT_LT(difference(middle), 1.0);
    EXPECT_GT(difference(rim), 30.0);

    // Hidden, it draws nothing while other glows go on drawing.
    card.hide();
    EXPECT_FALSE(glow->isRunning());
    const int drawn = glow->framesDrawn();
    AuroraView probe(nullptr, AuroraView::Backend::processor, AuroraMask::border);
    probe.resize(200, 80);
    probe.show();
    ASSERT_TRUE(test::waitUntil([&] { return probe.framesDrawn() >= 3; }));
    EXPECT_EQ(glow->framesDrawn(), drawn);
    card.show();
    EXPECT_TRUE(test::waitUntil([&] { return glow->framesDrawn() > drawn; })) << "shown again, it drifts again";
}

TEST_F(MeetingCurrentCardTest, WithReducedMotionTheGlowStandsStill)
{
    MeetingCurrentCard card(model(QStringLiteral("Hello")), true);
    card.resize(420, card.heightForWidth(420));
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    EXPECT_TRUE(card.glow()->isPaused());
    EXPECT_FALSE(card.glow()->isRunning());
    // Still there: a picture of the border, drawn once.
    const QImage shown = card.glow()->grab().toImage();
    EXPECT_GT(meanAlpha(shown, QRect(24, 0, shown.width() - 48, 3)), 20);
}

} // namespace
} // namespace velm
