// The live transcript laid out update by update (words appended in place,
// settled lines split off, reveals ending) looks exactly as the same content
// laid out from scratch, whatever the updates did: words added, a settled
// word revised, markup arriving, a list or a heading before the words. The
// tail is laid out with the text but drawn only by its reveal.
#include "ui/recording/RealtimeTranscriptLayout.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <cmath>
#include <vector>

using namespace velm;

namespace {

constexpr qreal kWidth = 300;

QString words(int from, int count, const QString& extra = {})
{
    static const QStringList vocabulary =
        QStringLiteral("seven wild horses jumped over the quiet river at dawn while the village slept and bells rang")
            .split(QLatin1Char(' '));
    QStringList list;
    for (int i = from; i < from + count; ++i)
        list << (extra.isEmpty() || i % 7 != 3 ? vocabulary[i % vocabulary.size()] : extra);
    return list.join(QLatin1Char(' '));
}

struct Step {
    QString settled;
    QString tail;
};

QImage rendered(const RealtimeTranscriptLayout& layout)
{
    QImage image(QSize(int(kWidth) + 20, int(std::ceil(layout.height())) + 2), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    layout.drawSettled(painter, Qt::black, QRectF(QPointF(0, 0), QSizeF(image.size())));
    for (int i = 0; i < layout.tailLength(); ++i)
        layout.drawTailCharacter(painter, i, Qt::black, RevealAppearance{1, 0});
    const QRectF cursor = layout.cursorBox(layout.tailLength());
    painter.fillRect(cursor, Qt::red);
    return image;
}

/// The settled text alone, as the reveal's frames draw it under the tail.
QImage settledOnly(const RealtimeTranscriptLayout& layout)
{
    QImage image(QSize(int(kWidth) + 20, int(std::ceil(layout.height())) + 2), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    layout.drawSettled(painter, Qt::black, QRectF(QPointF(0, 0), QSizeF(image.size())));
    return image;
}

/// Each update of `steps` followed by the end of its reveal: the tail settles as it stands.
std::vector<Step> settlingEachTail(const std::vector<Step>& steps)
{
    std::vector<Step> settling;
    for (const Step& step : steps) {
        settling.push_back(step);
        settling.push_back({step.settled + step.tail, {}});
    }
    return settling;
}

/// `count` updates, each settling one more word of `prefix` + words and
/// bringing the next two as the tail.
std::vector<Step> streaming(const QString& prefix, int from, int count, const QString& extra = {})
{
    std::vector<Step> steps;
    for (int i = from; i < from + count; ++i)
        steps.push_back({prefix + words(0, i, extra) + QLatin1Char(' '), words(i, 2, extra)});
    return steps;
}

} // namespace

TEST(RealtimeTranscriptLayoutTest, UpdatesLaidOutInPlaceLookAsTheContentLaidOutAfresh)
{
    struct Case {
        const char* what;
        std::vector<Step> steps;
        // Each reveal's end told as the area tells it: the tail settles as it stands.
        bool settleTails = false;
    };
    std::vector<Case> cases;
    cases.push_back({"plain words streamed over many lines", streaming({}, 1, 260)});
    {
        std::vector<Step> steps = streaming({}, 150, 110);
        // The last settled word revised, one in the lines split off since
        // the text was last laid out whole, and one before that.
        QString revised = words(0, 260);
        revised.replace(revised.lastIndexOf(QLatin1Char(' ')) + 1, 4, QStringLiteral("REVISED"));
        steps.push_back({revised + QLatin1Char(' '), words(260, 2)});
        const auto revisedAt = [](int word, int count) {
            return words(0, word) + QStringLiteral(" REVISED ") + words(word + 1, count - word - 1) + QLatin1Char(' ');
        };
        for (int i = 260; i < 300; ++i)
            steps.push_back({revisedAt(170, i), words(i, 2)});
        for (int i = 300; i < 340; ++i)
            steps.push_back({revisedAt(2, i), words(i, 2)});
        // The words shrink back to a few: the split lines go.
        steps.push_back({words(0, 3) + QLatin1Char(' '), words(3, 1)});
        steps.push_back({words(0, 5) + QLatin1Char(' '), {}});
        cases.push_back({"settled words revised", steps});
    }
    {
        std::vector<Step> steps = streaming({}, 40, 30);
        steps.push_back({words(0, 70) + QStringLiteral(" **bold** and `code` "), words(70, 2)});
        for (const Step& step : streaming(words(0, 70) + QStringLiteral(" **bold** and `code` "), 1, 60))
            steps.push_back(step);
        cases.push_back({"markup arriving between plain words", steps});
    }
    cases.push_back({"a heading, a list and a quote before the words",
                     streaming(QStringLiteral("# Title\n\n- item one\n- item two\n\n> quoted line\n\nText "), 1, 120)});
    cases.push_back({"words added to a list item", streaming(QStringLiteral("- "), 1, 120)});
    cases.push_back({"a line break in the paragraph", streaming(QStringLiteral("first line\nsecond  line  "), 1, 120)});
    cases.push_back({"right-to-left and wide words", streaming({}, 1, 150, QStringLiteral("שלום"))});
    cases.push_back({"emoji and a double space", streaming({}, 1, 120, QStringLiteral("🙂  x"))});
    cases.push_back({"each reveal ending before the next update", settlingEachTail(streaming({}, 1, 160))});
    cases.push_back(
        {"reveals of right-to-left words ending", settlingEachTail(streaming({}, 1, 60, QStringLiteral("שלום")))});
    cases.push_back(
        {"reveals ending in a double space", settlingEachTail(streaming({}, 1, 60, QStringLiteral("x  y")))});
    cases.push_back({"reveals settled as they stand", settlingEachTail(streaming({}, 1, 160)), true});
    cases.push_back({"reveals of right-to-left words settled as they stand",
                     settlingEachTail(streaming({}, 1, 60, QStringLiteral("שלום"))), true});
    cases.push_back({"reveals with a double space settled as they stand",
                     settlingEachTail(streaming({}, 1, 60, QStringLiteral("x  y"))), true});
    {
        // Tails after no space, after a tab and ending in spaces.
        std::vector<Step> steps = settlingEachTail(streaming({}, 1, 20));
        steps.push_back({words(0, 21), words(21, 2)});
        steps.push_back({words(0, 23), {}});
        steps.push_back({words(0, 23) + QLatin1Char('\t'), words(23, 2)});
        steps.push_back({words(0, 23) + QLatin1Char('\t') + words(23, 2), {}});
        steps.push_back({words(0, 25) + QLatin1Char(' '), words(25, 2) + QStringLiteral("  ")});
        steps.push_back({words(0, 27) + QStringLiteral("  "), {}});
        cases.push_back({"odd tails settled", steps, true});
    }

    const QFont font;
    for (const Case& c : cases) {
        RealtimeTranscriptLayout updated;
        int settledInPlace = 0;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const RealtimeTranscriptContent content =
                RealtimeTranscriptContent::streaming({c.steps[i].settled, c.steps[i].tail, 0.5, true, false});
            if (c.settleTails && i > 0 && c.steps[i].tail.isEmpty() && !c.steps[i - 1].tail.isEmpty() &&
                updated.settleTail(c.steps[i].settled))
                ++settledInPlace;
            updated.setContent(content, font, kWidth);
            RealtimeTranscriptLayout fresh;
            fresh.setContent(content, font, kWidth);
            ASSERT_EQ(updated.height(), fresh.height()) << c.what << ", update " << i;
            ASSERT_EQ(updated.cursorBox(updated.tailLength()), fresh.cursorBox(fresh.tailLength()))
                << c.what << ", update " << i;
            ASSERT_EQ(updated.tailText(0, updated.tailLength()), fresh.tailText(0, fresh.tailLength()))
                << c.what << ", update " << i;
            ASSERT_EQ(updated.tailBounds(0, updated.tailLength()), fresh.tailBounds(0, fresh.tailLength()))
                << c.what << ", update " << i;
            ASSERT_TRUE(rendered(updated) == rendered(fresh)) << c.what << ", update " << i;
        }
        if (c.settleTails) {
            EXPECT_GT(settledInPlace, 0) << c.what;
        }
    }
}

TEST(RealtimeTranscriptLayoutTest, TheTailIsLaidOutButLeftToItsRevealToDraw)
{
    struct Case {
        const char* what;
        QString settled;
        QString tail;
    };
    const Case cases[] = {
        {"the tail after words on the same line", words(0, 5) + QLatin1Char(' '), words(5, 3)},
        {"the tail running over several lines", words(0, 5) + QLatin1Char(' '), words(5, 60)},
        {"the tail after many lines", words(0, 90) + QLatin1Char(' '), words(90, 4)},
        {"the tail after right-to-left words", QStringLiteral("שלום עולם שלום "), words(0, 6)},
        {"the tail alone", QString(), words(0, 6)},
    };
    const QFont font;
    for (const Case& c : cases) {
        RealtimeTranscriptLayout withTail;
        withTail.setContent(RealtimeTranscriptContent::streaming({c.settled, c.tail, 0.5, true, false}), font, kWidth);
        RealtimeTranscriptLayout settledAlone;
        settledAlone.setContent(RealtimeTranscriptContent::streaming({c.settled, {}, 0.5, true, false}), font, kWidth);
        ASSERT_GT(withTail.tailLength(), 0) << c.what;
        const QImage expected = settledOnly(settledAlone);
        const QImage drawn = settledOnly(withTail);
        // The same settled lines; below them the tail's lines stay blank.
        QImage blank(drawn.size(), QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::white);
        {
            QPainter painter(&blank);
            painter.drawImage(0, 0, expected);
        }
        ASSERT_TRUE(drawn == blank) << c.what;
        // And the reveal draws every character of it.
        QImage revealed = drawn.copy();
        {
            QPainter painter(&revealed);
            for (int i = 0; i < withTail.tailLength(); ++i)
                withTail.drawTailCharacter(painter, i, Qt::black, RevealAppearance{1, 0});
        }
        EXPECT_FALSE(revealed == drawn) << c.what;
    }
}
