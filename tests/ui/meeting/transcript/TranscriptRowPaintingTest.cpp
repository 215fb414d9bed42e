/*
 * Renders transcript rows offscreen and judges the pixels, apart from one test that compares the
 * colours a row's look holds. Two tests feed a TranscriptView through its fixture, grab its
 * viewport and probe the image inside rectangles found by laying the row's text out again with
 * TranscriptRowPainter. The last test calls the painter directly through fadingRow and compares
 * whole images. Probing needs the second layout to match the painted one, so text, width and
 * origin all come from the view's own row.
 */
#include "TranscriptViewFixture.h"

#include "ui/kit/SpeakerColorPalette.h"
#include "ui/meeting/MeetingStyle.h"
#include "ui/meeting/transcript/TranscriptRowPainter.h"

#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <cmath>

using namespace velm;
using velm::testing::block;
using velm::testing::evenTimings;
using velm::testing::TranscriptViewFixture;

namespace {

QImage grabbed(TranscriptView& view)
{
    // RGB32 has no alpha channel, so the probes below see only final colours.
    return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

/// The rectangles of the text lines of a row, in viewport coordinates.
QList<QRect> lineRects(const TranscriptView& view, qint64 id)
{
    // The row's own width has to go into layOut, as another one could break the lines elsewhere
    // and the rectangles would miss the painted glyphs. naturalTextRect covers just the used part
    // of a line, and toAlignedRect widens it to whole pixels so that no edge is cut off.
    const QRect row = view.rowRect(id);
    QTextLayout layout;
    TranscriptRowPainter::layOut(layout, view.rowText(id), row.width());
    QList<QRect> rects;
    const QPoint origin = TranscriptRowPainter::textOrigin(row);
    for (int i = 0; i < layout.lineCount(); ++i)
        rects.append(layout.lineAt(i).naturalTextRect().toAlignedRect().translated(origin));
    return rects;
}

/// The coverage of the darkest pixel in `rect` of black text on white.
double darkestAlpha(const QImage& image, const QRect& rect)
{
    // Black at coverage a over white gives the grey 255 * (1 - a), which the return line inverts:
    // grey 128 reads as 127 / 255, about 0.5. The darkest pixel stands for the text's alpha
    // because antialiased glyph edges are lighter. A rectangle wholly outside the image yields 0.
    int darkest = 255;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.rect().contains(x, y))
                darkest = std::min(darkest, qGray(image.pixel(x, y)));
    return (255 - darkest) / 255.0;
}

// Counts the pixels whose red, green and blue differences from `color` sum to less than 40: 13 off
// in each channel makes 39 and counts, 14 makes 42 and does not. Pixels are read without a bounds
// check, so `rect` has to lie inside the image.
int pixelsNear(const QImage& image, const QRect& rect, const QColor& color)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - color.red()) + std::abs(pixel.green() - color.green()) +
                    std::abs(pixel.blue() - color.blue()) <
                40)
                ++count;
        }
    return count;
}

} // namespace

TEST(TranscriptRowPainting, PlayingRowTintPlayedWordAndUpcomingText)
{
    TranscriptViewFixture f;
    const QString text = QStringLiteral("first second third fourth");
    std::vector<MeetingTranscriptSegment> segments{
        block(1, 0, text, 0, evenTimings(text, 0, 1)),
        block(2, 4, text, 0, evenTimings(text, 4, 1)),
        block(3, 8, text, 0, evenTimings(text, 8, 1)),
    };
    // The playhead at 5.5 puts one row in each state: block 1, from 0, is over, block 2, from 4,
    // is playing, and block 3, from 8, is still to come.
    auto input = TranscriptViewFixture::review(segments);
    input.isPlaying = true;
    input.playhead = 5.5; // the second word of block 2
    f.view->setInput(input);
    const QImage image = grabbed(*f.view);
    const QColor accent = SpeakerColorPalette::color(0, ColorScheme::light);

    // The tint: the accent at 10 % over the white list.
    const QRect playing = f.view->rowRect(2);
    // Six pixels in from the left edge the background is expected, not a glyph; row 1 is sampled
    // at the same offset below and has to be pure white there.
    const QColor tint = image.pixelColor(playing.left() + 6, playing.center().y());
    // A channel of 55 gives 5.5 + 229.5 = 235. The tolerance of 3 below leaves room for rounding
    // in the painted blend.
    const auto blended = [&](int channel) { return std::lround(channel * 0.1 + 255 * 0.9); };
    EXPECT_NEAR(tint.red(), blended(accent.red()), 3);
    EXPECT_NEAR(tint.green(), blended(accent.green()), 3);
    EXPECT_NEAR(tint.blue(), blended(accent.blue()), 3);
    EXPECT_EQ(image.pixelColor(f.view->rowRect(1).left() + 6, f.view->rowRect(1).center().y()), QColor(Qt::white));

    // The played word in the speaker's colour, nowhere else.
    EXPECT_GT(pixelsNear(image, lineRects(*f.view, 2).front(), accent), 10);
    EXPECT_EQ(pixelsNear(image, lineRects(*f.view, 3).front(), accent), 0);

    // Before the played block: full colour; after it: half alpha.
    EXPECT_GT(darkestAlpha(image, lineRects(*f.view, 1).front()), 0.85);
    // Full text need only pass 0.85, as a thin antialiased stroke may cover no pixel entirely;
    // half alpha is likewise accepted from 0.42 to 0.58.
    const double upcoming = darkestAlpha(image, lineRects(*f.view, 3).front());
    EXPECT_NEAR(upcoming, 0.5, 0.08);
}

TEST(TranscriptRowPainting, FadingChunkMaskIsOpaqueFirstAtTheTop)
{
    TranscriptViewFixture f({300, 400});
    const QString text = QStringLiteral("A finished chunk long enough to wrap onto several lines of the list, "
                                        "so that the mask's top and bottom can be told apart by eye and by test");
    f.view->setInput(TranscriptViewFixture::live({block(1, 0, text)}));
    const QList<QRect> lines = lineRects(*f.view, 1);
    // With fewer lines the first and last would be too close, or the same, to show a gradient.
    // ASSERT also stops the test before front() and back() are called on an empty list.
    ASSERT_GE(lines.size(), 3);

    // At o = 0.35 the mask is 0.455 at the top and 0.230 at the bottom.
    const QImage start = grabbed(*f.view);
    const double top = darkestAlpha(start, lines.front());
    const double bottom = darkestAlpha(start, lines.back());
    // The expected values lie a little inside the mask's two ends because the lines' glyphs do
    // too. The tolerances alone would accept 0.36 over 0.34, so the third check demands a
    // difference of more than 0.1.
    EXPECT_NEAR(top, 0.44, 0.08);
    EXPECT_NEAR(bottom, 0.26, 0.08);
    EXPECT_GT(top, bottom + 0.1);

    // Time moves on by the fixture's clock and not by waiting. The input stays as it is, so the
    // second grab shows the same chunk 0.5 later, when its first and last lines must both be at
    // full strength.
    f.clock += 0.5;
    const QImage settled = grabbed(*f.view);
    EXPECT_GT(darkestAlpha(settled, lines.front()), 0.85);
    EXPECT_GT(darkestAlpha(settled, lines.back()), 0.85);
}

TEST(TranscriptRowPainting, UnattributedSpeakersAndOlderTimesInReadableText)
{
    // A Linux meeting's blocks carry no speaker: their chip takes the
    // meeting's primary text and the start times but the live one's its
    // secondary text, both kept readable (see MeetingTextContrastTest).
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
        TranscriptViewFixture f;
        QPalette palette = f.view->palette();
        const QColor window = scheme == ColorScheme::dark ? QColor(30, 30, 30) : QColor(Qt::white);
        palette.setColor(QPalette::Window, window);
        palette.setColor(QPalette::Base, window);
        palette.setColor(QPalette::WindowText, scheme == ColorScheme::dark ? Qt::white : Qt::black);
        f.view->setPalette(palette);
        // Every colour expected below is looked up for `scheme`, so the palette has to be
        // recognised as that scheme first.
        ASSERT_EQ(colorSchemeOf(f.view->palette()), scheme);
        // Block 3 is the last and so the live one, whose time takes mediumInk. Block 2 covers the
        // other case, an older time beside a tint from the speaker palette.
        f.view->setInput(TranscriptViewFixture::live({block(1, 0, QStringLiteral("first"), -1),
                                                      block(2, 5, QStringLiteral("second"), 3),
                                                      block(3, 9, QStringLiteral("live end"), -1)}));
        EXPECT_EQ(f.view->lookOf(1).speakerTint, MeetingStyle::color(MeetingStyle::Color::primaryText, scheme));
        EXPECT_EQ(f.view->lookOf(2).speakerTint, SpeakerColorPalette::color(3, scheme));
        EXPECT_EQ(f.view->lookOf(2).timeColor, MeetingStyle::color(MeetingStyle::Color::secondaryText, scheme));
        EXPECT_EQ(f.view->lookOf(3).timeColor, MeetingStyle::color(MeetingStyle::Color::mediumInk, scheme));
    }
}

namespace {

QImage fadingRow(const QString& text, qsizetype chunkStart, double fade, int width = 300)
{
    // At a device pixel ratio of 2 the painter still works in logical units: a row of 300 by 90
    // fills 600 by 180 pixels. A new QImage holds uninitialised memory, so without the white fill
    // below two equal rows could compare unequal.
    QImage image(QSize(width, 90) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::white);
    QPainter painter(&image);
    TranscriptRowLook look;
    look.speakerLabel = QStringLiteral("Speaker 2");
    look.time = QStringLiteral("0:42");
    look.textColor = Qt::black;
    look.speakerTint = QColor(200, 60, 90);
    look.timeColor = Qt::darkGray;
    look.chunkStart = chunkStart;
    look.chunkFade = fade;
    // The layout is new on each call, so whatever is reused between two calls is kept by the
    // painter and not by the caller.
    QTextLayout layout;
    TranscriptRowPainter::layOut(layout, text, width);
    TranscriptRowPainter::paint(painter, QRect(0, 0, width, 90), text, layout, look);
    return image;
}

} // namespace

// A chunk fading in keeps its tail's layout through the fade's frames: each
// frame draws what a row drawn afresh draws, and a row of another text,
// chunk or width never gets the kept one.
TEST(TranscriptRowPainting, FadingChunkFramesDrawAsAFreshRowDoes)
{
    const QString text = QStringLiteral("the steady words and then a chunk that fades in below them");
    const QString other = QStringLiteral("other words entirely, and their own chunk fading in now");
    // The chunk starts at index 26; the 26 characters before it are steady text.
    const qsizetype chunk = text.indexOf(QStringLiteral("a chunk"));
    for (const double fade : {0.2, 0.5, 0.8}) {
        SCOPED_TRACE(fade);
        const QImage first = fadingRow(text, chunk, fade);
        // Nothing is drawn between these two, so the second can meet the tail kept by the first
        // and must still match it pixel for pixel.
        const QImage again = fadingRow(text, chunk, fade);
        EXPECT_EQ(again, first);
        // Drawn after rows enough to push this one's tail out.
        for (int row = 0; row < 5; ++row)
            fadingRow(other + QString::number(row), 6, fade);
        EXPECT_EQ(fadingRow(text, chunk, fade), first);
        // Index 30 lies inside the word "chunk", so four characters that were fading become
        // steady, and that must show in the pixels.
        EXPECT_NE(fadingRow(text, chunk + 4, fade), first) << "another chunk start";
        EXPECT_NE(fadingRow(other, chunk, fade), first) << "another text";
        EXPECT_NE(fadingRow(text, chunk, fade, 200), fadingRow(text, chunk, fade)) << "another width";
    }
}
