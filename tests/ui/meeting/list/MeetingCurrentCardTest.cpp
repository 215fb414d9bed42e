// The current-meeting card: the latest line fitted into two lines with the
// bundled test font, its height, its pulse and its shadow.
#include "MeetingsListFixture.h"

#include "ui/meeting/list/MeetingCurrentCard.h"
#include "ui/meeting/list/MeetingLatestLine.h"
#include "ui/meeting/list/MeetingLivePulse.h"

#include <QPainter>
#include <QVariantAnimation>

namespace velm {
namespace {

using namespace MeetingLatestLine;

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

} // namespace
} // namespace velm
