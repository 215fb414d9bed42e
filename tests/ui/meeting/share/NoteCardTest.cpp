/*
 * Follows the note card from text to picture: Markdown is cut down to preview lines, titles and
 * subtitles are fitted to a width, the face paints them as paper, the view picks scale and shadow
 * and times the bounce, and a cache keeps rendered bitmaps by key. Painting is checked by reading
 * single pixels of an image. The bounce runs on a scheduler that moves only when a test advances
 * it, while the card's scale changes as the event loop runs and is waited for.
 */
#include "support/EventLoop.h"
#include "ui/kit/ManualScheduler.h"
#include "ui/meeting/share/NoteCardBitmapCache.h"
#include "ui/meeting/share/NoteCardFace.h"
#include "ui/meeting/share/NoteCardLineWrap.h"
#include "ui/meeting/share/NoteCardPreview.h"
#include "ui/meeting/share/NoteCardView.h"

#include <QImage>
#include <QPainter>

#include "support/GlyphContrast.h"
#include "ui/meeting/share/NoteCardLineWrap.h"

#include <gtest/gtest.h>

namespace velm {
namespace {

using test::waitUntil;

using K = NoteCardLine::Kind;

TEST(NoteCardPreviewTest, MarkdownLinesBecomePreviewLines)
{
    // Some outcomes are easy to break: "1." makes a bullet but "2)" stays a paragraph, a dash
    // needs a space after it, fenced text is dropped even when the fence is never closed, and CR,
    // U+2028 and U+2029 each end a line.
    const struct {
        const char* markdown;
        QList<NoteCardLine> expected;
    } cases[] = {
        {"# weekly SYNC\n## Action items", {{K::heading, "Action items"}}},
        {"- [ ] Send deck\n* [x] Book room\n+ [X] Call Ana",
         {{K::task, "Send deck"}, {K::task, "Book room"}, {K::task, "Call Ana"}}},
        {"1. First\n2) Second\n-dash\n- real",
         {{K::bullet, "First"}, {K::paragraph, "2) Second"}, {K::paragraph, "-dash"}, {K::bullet, "real"}}},
        {"before\n```cpp\n# not a heading\n```\nafter", {{K::paragraph, "before"}, {K::paragraph, "after"}}},
        {"open\n```\nhidden\n# hidden", {{K::paragraph, "open"}}},
        {"\n   \n\t\nx", {{K::paragraph, "x"}}},
        {"###", {{K::heading, ""}}},
        {"Weekly sync\n- Weekly sync\n- [ ] weekly sync", {{K::bullet, "Weekly sync"}, {K::task, "weekly sync"}}},
        // The text without its Markdown; a heading repeating the title in Markdown is left out too.
        {"  **bold** and [link](x)  ", {{K::paragraph, "bold and link"}}},
        {"## **Weekly Sync**\n- [ ] ask [[Ana|a1]] about ~~it~~\n- see `code` *now*",
         {{K::task, "ask Ana about it"}, {K::bullet, "see code now"}}},
        {"a\rb\u2028c\u2029d", {{K::paragraph, "a"}, {K::paragraph, "b"}, {K::paragraph, "c"}, {K::paragraph, "d"}}},
        {"", {}},
    };
    // These cases share the title "Weekly Sync". A heading or paragraph that equals it, ignoring
    // case, is left out, while a bullet or task with the same words stays.
    for (const auto& c : cases) {
        EXPECT_EQ(NoteCardPreview::lines(QString::fromUtf8(c.markdown), QStringLiteral("Weekly Sync")), c.expected)
            << c.markdown;
    }
    // A line of only number signs is a heading that equals an empty title.
    EXPECT_TRUE(NoteCardPreview::lines(QStringLiteral("##"), QString()).isEmpty());
}

TEST(NoteCardPreviewTest, ALongNoteStopsAtFortyLines)
{
    QString markdown;
    for (int i = 0; i < 10000; ++i)
        markdown += QStringLiteral("line %1\n").arg(i);
    const QList<NoteCardLine> lines = NoteCardPreview::lines(markdown, QString());
    ASSERT_EQ(lines.size(), NoteCardPreview::kMaximumLines);
    EXPECT_EQ(lines.front().text, QStringLiteral("line 0"));
    EXPECT_EQ(lines.back().text, QStringLiteral("line 39"));
}

TEST(NoteCardLineWrapTest, LongTitlesEndInAnEllipsisThatFitsAndShortOnesDoNot)
{
    NoteCardLineWrap::clearCache();
    const QString longTitle =
        QStringLiteral("Quarterly planning review with the whole product and design group about the roadmap");
    const QStringList lines = NoteCardLineWrap::lines(longTitle, 2, 12, 111);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026)));
    EXPECT_FALSE(lines[0].endsWith(QChar(0x2026)));
    EXPECT_FALSE(lines[1].chopped(1).endsWith(u' ')); // trimmed before the ellipsis
    // The extra 0.01 on the limit of 111 allows for rounding in the measured width.
    for (const QString& line : lines)
        EXPECT_LE(NoteCardLineWrap::width(line, 12, QFont::Normal), 111.01) << line.toStdString();

    const QStringList fits = NoteCardLineWrap::lines(QStringLiteral("Standup"), 2, 12, 111);
    EXPECT_EQ(fits, QStringList{QStringLiteral("Standup")});
    // Empty text and a limit of zero lines both give a list holding one empty string, not an empty
    // list.
    EXPECT_EQ(NoteCardLineWrap::lines(QString(), 2, 12, 111), QStringList{QString()});
    EXPECT_EQ(NoteCardLineWrap::lines(longTitle, 0, 12, 111), QStringList{QString()});

    // One word wider than the width and nothing else: shortened to fit.
    const QStringList word = NoteCardLineWrap::lines(QString(60, u'W') + QStringLiteral(" more"), 1, 12, 111);
    // Sixty letters in a row offer no space to break at, so the word itself is cut until it fits
    // together with its ellipsis.
    ASSERT_EQ(word.size(), 1);
    EXPECT_TRUE(word[0].endsWith(QChar(0x2026)));
    EXPECT_LE(NoteCardLineWrap::width(word[0], 12), 111.01);
}

TEST(NoteCardLineWrapTest, TheTrailingInsetNarrowsTheTitleButNotTheSubtitle)
{
    NoteCardFace face;
    face.title = QStringLiteral("Design review of the onboarding flow and its empty states");
    face.subtitle = QString(200, u'x');
    // The title's width becomes 111 - 22 = 89; the subtitle keeps the full 111, which is why it
    // must measure more than 89 below.
    face.titleTrailingInset = 22;
    const QStringList narrow = face.titleLines();
    for (const QString& line : narrow)
        EXPECT_LE(NoteCardLineWrap::width(line, 12), 89.01);
    face.titleTrailingInset = 0;
    EXPECT_NE(face.titleLines(), narrow);
    EXPECT_GT(NoteCardLineWrap::width(face.subtitleLine(), 6.5), 89);
    EXPECT_LE(NoteCardLineWrap::width(face.subtitleLine(), 6.5), 111.01);
    face.subtitle = QString();
    EXPECT_TRUE(face.subtitleLine().isEmpty());
}

TEST(NoteCardLineWrapTest, TheCacheIsKeyedAsDescribedAndStaysBounded)
{
    // The key is font size, width, line limit and text, the first two with one decimal. The text
    // comes last, so a bar inside it cannot be taken for a separator.
    EXPECT_EQ(NoteCardLineWrap::cacheKey(QStringLiteral("T"), 2, 12, 111), QStringLiteral("12.0|111.0|2|T"));
    EXPECT_EQ(NoteCardLineWrap::cacheKey(QStringLiteral("T"), 1, 6.5, 89), QStringLiteral("6.5|89.0|1|T"));
    NoteCardLineWrap::clearCache();
    for (int i = 0; i < 450; ++i)
        NoteCardLineWrap::lines(QString::number(i), 1, 12, 111);
    EXPECT_LE(NoteCardLineWrap::cacheSize(), NoteCardLineWrap::kCacheLimit + 1);
    EXPECT_GE(NoteCardLineWrap::cacheSize(), 1);
}

TEST(NoteCardFaceTest, LooksFollowTheTable)
{
    const QColor ink = Qt::black;
    using L = NoteCardView::Look;
    const QColor black8 = QColor::fromRgbF(0, 0, 0, 0.08f), black14 = QColor::fromRgbF(0, 0, 0, 0.14f);
    // none is a valid black with alpha 0; a default QColor is invalid and would not compare equal
    // to it.
    const QColor none = QColor::fromRgbF(0, 0, 0, 0), bounce = QColor::fromRgbF(0, 0, 0, 0.22f);
    const struct {
        bool bouncing, lifted, casts;
        L look;
    } cases[] = {
        {true, true, false, {1.045, bounce, 10, 2}}, {false, true, true, {1.03, black14, 12, 5}},
        {false, false, true, {1.0, black8, 4, 1.5}}, {false, true, false, {1.03, none, 12, 5}},
        {false, false, false, {1.0, none, 4, 1.5}},
    };
    // Bouncing wins over lifted and shows its shadow even when casts is false. Otherwise casts
    // only switches the shadow colour, while the scale and the last two numbers follow lifted.
    for (const auto& c : cases)
        EXPECT_EQ(NoteCardView::lookFor(c.bouncing, c.lifted, c.casts, ink), c.look);
}

// The card's top left corner lands at margin, margin, so 20 is added to card coordinates when
// pixels are read; the empty border makes a shadow visible.
QImage faceOnTransparent(const NoteCardFace& face, ColorScheme scheme, int margin = 20)
{
    QImage image(int(NoteCardFace::kWidth) + 2 * margin, int(NoteCardFace::kHeight) + 2 * margin,
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.translate(margin, margin);
    face.paint(painter, scheme);
    return image;
}

// The card's subtitle (the meeting's date and length) reads at 4.5:1 as
// drawn on the paper, light and dark.
TEST(NoteCardFaceTest, TheSubtitleReadsAtFourAndAHalfToOne)
{
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
        NoteCardFace face;
        face.scale = 1; // as the card rests on the share sheet
        face.title = QStringLiteral("Weekly planning");
        face.subtitle = QStringLiteral("Monday 12 May, 45 min");
        QImage image(int(face.size().width()), int(face.size().height()), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is measured.
            QPainter painter(&image);
            face.paint(painter, scheme);
        }
        // The subtitle sits below a top inset of 13, one title line and a gap of 3. This holds
        // because the title fits on one line; a longer one would push the subtitle out of the
        // measured box.
        const qreal top = (13 + NoteCardLineWrap::lineHeight(12) + 3) * face.scale;
        const QRect subtitle(int(10 * face.scale), int(top), int(NoteCardFace::kContentWidth * face.scale),
                             int(NoteCardLineWrap::lineHeight(6.5) * face.scale));
        EXPECT_GE(velm::test::glyphContrast(image, subtitle), 4.5);
    }
}

TEST(NoteCardFaceTest, SquareCornersHaveNoHairlineAndNoShadowWithoutOne)
{
    NoteCardFace face;
    face.title = QStringLiteral("Standup");
    face.squareCorners = true;
    const QImage square = faceOnTransparent(face, ColorScheme::light);
    EXPECT_EQ(square.pixelColor(20, 20), QColor(Qt::white));  // a square corner
    EXPECT_EQ(square.pixelColor(20, 108), QColor(Qt::white)); // the left edge: no hairline
    EXPECT_EQ(square.pixelColor(19, 108).alpha(), 0);         // no shadow
    // 65 is the middle of the width of 131 and 177 is the height, so this is the first row below
    // the card.
    EXPECT_EQ(square.pixelColor(20 + 65, 20 + 177).alpha(), 0);

    face.squareCorners = false;
    const QImage rounded = faceOnTransparent(face, ColorScheme::light);
    EXPECT_EQ(rounded.pixelColor(20, 20).alpha(), 0);  // cut corner
    EXPECT_LT(rounded.pixelColor(20, 108).red(), 250); // the hairline

    // The bitmap of the drags is the square face at its scale.
    const QImage bitmap = NoteCardBitmapCache::render({QStringLiteral("Standup"), QString(), {}, 0, false, 2});
    // 131 by 177 at scale 2; the pixels below are read without the margin of 20.
    EXPECT_EQ(bitmap.size(), QSize(262, 354));
    EXPECT_EQ(bitmap.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(bitmap.pixelColor(0, 177), QColor(Qt::white));
}

TEST(NoteCardFaceTest, DarkPaperIsTheDarkGreyWithAWhiteHairlineAndTitle)
{
    NoteCardFace face;
    face.title = QStringLiteral("IIIIIIIIIIIIIII");
    const QImage dark = faceOnTransparent(face, ColorScheme::dark);
    EXPECT_EQ(dark.pixelColor(20 + 120, 20 + 170), QColor(28, 29, 31));
    const QColor hairline = dark.pixelColor(20, 108);
    // 28 + 0.12 * (255 - 28) is about 55, above the 48 asked for.
    EXPECT_GT(hairline.red(), 28 + 20); // white at 12 % over the grey
    int brightest = 0;
    // The box starts at the text inset, 20 + 10 across and 20 + 13 down. Antialiasing can dim thin
    // strokes, so the brightest pixel is taken.
    for (int x = 30; x < 130; ++x)
        for (int y = 33; y < 50; ++y)
            brightest = std::max(brightest, dark.pixelColor(x, y).red());
    EXPECT_GT(brightest, 200); // the title is white
}

TEST(NoteCardViewTest, TheBounceEndsAThirdOfASecondAfterTheLatestCopy)
{
    test::ManualScheduler clock;
    NoteCardView card(nullptr, clock);
    card.setNote(QStringLiteral("Standup"), QStringLiteral("- a"), std::nullopt);
    EXPECT_FALSE(card.isBouncing());
    card.setCopied(true);
    EXPECT_TRUE(card.isBouncing());
    clock.advance(0.2);
    // Copying again while the copied face shows gives no second bounce.
    card.setCopied(true);
    // This is 0.37 s after the first copy, past the 0.36 s of a bounce. Had the second call
    // restarted it, the bounce would run until 0.56 s.
    clock.advance(0.17);
    EXPECT_FALSE(card.isBouncing());

    // Off and on again before the bounce ended: it ends 0.36 s after the latest turn.
    card.setCopied(false);
    card.setCopied(true);
    clock.advance(0.2);
    card.setCopied(false);
    EXPECT_FALSE(card.isBouncing()); // at once
    card.setCopied(true);
    // 0.5 s have passed since the earlier copy, so the end of its bounce has come and gone; it
    // must not stop the one that began 0.3 s ago.
    clock.advance(0.3);
    EXPECT_TRUE(card.isBouncing());
    clock.advance(0.07);
    EXPECT_FALSE(card.isBouncing());
}

TEST(NoteCardViewTest, HoveringLiftsTheCardButNotTheCopiedFace)
{
    test::ManualScheduler clock;
    NoteCardView card(nullptr, clock);
    card.setHovered(true);
    ASSERT_TRUE(waitUntil([&] { return qFuzzyCompare(card.face().scale, 1.03); })) << card.face().scale;
    card.setCopied(true);
    // Ends the bounce, which has a scale of its own, 1.045. The card is still hovered, yet the
    // copied face settles at 1.0 and not at 1.03.
    clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return qFuzzyCompare(card.face().scale, 1.0); })) << card.face().scale;
}

TEST(NoteCardBitmapCacheTest, OneRenderPerKey)
{
    int renders = 0;
    bool fail = false;
    // Captures renders and fail by reference; both are declared before the cache and so outlive
    // it.
    NoteCardBitmapCache cache([&](const NoteCardBitmapKey& key) {
        ++renders;
        return fail ? QImage() : NoteCardBitmapCache::render(key);
    });
    NoteCardBitmapKey key{QStringLiteral("T"), QStringLiteral("- a"), std::nullopt, 0, false, 2};
    const QImage first = cache.image(key);
    EXPECT_FALSE(first.isNull());
    EXPECT_EQ(first.devicePixelRatio(), 2);
    cache.image(key);
    EXPECT_EQ(renders, 1);
    key.dark = true;
    cache.image(key);
    key.scale = 1;
    cache.image(key);
    // One render for the first key, one for dark and one for scale 1; the repeated key added none.
    EXPECT_EQ(renders, 3);
    // Nothing rendered: nothing returned, the entry stays.
    fail = true;
    // A new subtitle makes a new key, which forces a render; it fails and counts as the fourth.
    key.subtitle = QStringLiteral("2 people");
    EXPECT_TRUE(cache.image(key).isNull());
    fail = false;
    key.subtitle.reset();
    cache.image(key);
    // Still four: without the subtitle the key is the one from before the failure, and it is
    // served from the cache.
    EXPECT_EQ(renders, 4);
}

} // namespace
} // namespace velm
