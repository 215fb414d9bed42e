/*
 * Checks how a text display animates from one wording to the next: setText() compares the new text
 * with the words shown, marks what is new, and queues an entrance and a tint for a later turn of
 * the event loop. The tests read the marks straight after the change, then let the event loop run.
 * holdAt() freezes both animations at a chosen time, so looks and widths can be compared without
 * depending on the clock.
 */
#include "ui/content/ToneExampleText.h"

#include "ui/motion/SpringAnimation.h"

#include <QCoreApplication>
#include <QImage>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace velm;

namespace {

/// Lets the queued entrance start, then holds both animations at `seconds`.
void holdAt(ToneExampleText& view, double seconds)
{
    // The entrance is started from the event loop, so without this turn there would be no running
    // animation to hold.
    QCoreApplication::processEvents();
    for (QVariantAnimation* animation :
         {static_cast<QVariantAnimation*>(view.enterAnimation()), view.tintAnimation()}) {
        // Paused first, so that the time set next does not run on. It is cut to each animation's
        // own length: 0.15 becomes 150 ms, while 5 seconds puts both at their end.
        animation->pause();
        animation->setCurrentTime(int(std::min<double>(seconds * 1000, animation->duration())));
    }
}

} // namespace

TEST(ToneExampleText, OnlyNewCharactersEnter)
{
    ToneExampleText view(QStringLiteral("hmm im late"));
    view.resize(300, 60);
    // The text given at construction is shown settled, without an entrance.
    EXPECT_EQ(view.charEnter(), 1);
    view.setText(QStringLiteral("Hmm, I'm late. Really"));
    // At once: the new characters at the start of their entrance, tinted;
    // the others untouched.
    int fresh = 0, kept = 0;
    for (const auto& word : view.words()) {
        for (const auto& item : word.chars) {
            const auto look = view.characterLook(item, ColorScheme::dark);
            if (item.isNew) {
                ++fresh;
                EXPECT_EQ(look.enter, 0);
                EXPECT_EQ(look.opacity, 0);
                EXPECT_DOUBLE_EQ(look.scale, 0.85);
                EXPECT_DOUBLE_EQ(look.blur, 4);
                EXPECT_EQ(look.color.alphaF(), 1.0f);
            } else {
                ++kept;
                EXPECT_EQ(look.enter, 1);
                EXPECT_EQ(look.color, ToneExampleText::settledColor(ColorScheme::dark));
            }
        }
    }
    // "mm", "m" and "late" are kept, 2 + 1 + 4 = 7. New are "H", the comma, "I", the apostrophe
    // and the full stop, plus the six letters of "Really". A changed capital counts as new, and
    // spaces are not counted.
    EXPECT_EQ(kept, 7);
    EXPECT_EQ(fresh, 5 + 6);
    // The brand-new word takes no width yet.
    EXPECT_EQ(view.layoutFor(std::nullopt).frames[3].width(), 0);
    EXPECT_EQ(view.enterAnimation()->state(), QAbstractAnimation::Stopped); // starts on a later turn

    holdAt(view, 0.15);
    const qreal middle = view.charEnter();
    EXPECT_GT(middle, 0);
    EXPECT_LT(middle, 1);
    EXPECT_GT(view.layoutFor(std::nullopt).frames[3].width(), 0);

    holdAt(view, 5);
    EXPECT_EQ(view.charEnter(), 1);
    EXPECT_EQ(view.tintSettledAmount(), 1);
    EXPECT_EQ(view.layoutFor(std::nullopt).frames[3].width(), view.measureWordWidth(QStringLiteral("Really")));
    for (const auto& word : view.words()) {
        for (const auto& item : word.chars)
            EXPECT_EQ(view.characterLook(item, ColorScheme::light).color,
                      ToneExampleText::settledColor(ColorScheme::light));
    }
}

TEST(ToneExampleText, OnlyTheLatestChangeAnimates)
{
    ToneExampleText view(QStringLiteral("one two"));
    view.setText(QStringLiteral("one two three"));
    view.setText(QStringLiteral("one, two three"));
    // The second change diffs against the first's words: "three", still
    // entering, is matched and becomes ordinary; only the comma is new.
    QCoreApplication::processEvents();
    EXPECT_EQ(view.enterAnimation()->state(), QAbstractAnimation::Running);
    EXPECT_TRUE(view.words()[0].chars.back().isNew);
    EXPECT_FALSE(view.words()[1].isNew);
    EXPECT_FALSE(view.words()[2].isNew);
    EXPECT_FALSE(view.words()[2].chars[0].isNew);
}

TEST(ToneExampleText, TintRunsAcrossTheText)
{
    const QColor middle = ToneExampleText::tintColor(0.5, ColorScheme::dark);
    EXPECT_NEAR(middle.redF(), 0.478, 1e-3);
    EXPECT_NEAR(middle.greenF(), 0.322, 1e-3);
    EXPECT_NEAR(middle.blueF(), 0.8, 1e-3);
    const QColor light = ToneExampleText::tintColor(0.5, ColorScheme::light);
    EXPECT_NEAR(light.redF(), (0.157 + 0.512) / 2, 1e-3);
    // A position beyond 1 gives the end's colour and is not extrapolated.
    const QColor end = ToneExampleText::tintColor(7, ColorScheme::dark);
    EXPECT_NEAR(end.blueF(), 0.769, 1e-3);
}

TEST(ToneExampleText, EmptyTextHasNoSizeAndPaintsNothing)
{
    ToneExampleText view(QString{});
    EXPECT_EQ(view.sizeHint(), QSize(0, 0));
    EXPECT_EQ(view.heightForWidth(200), 0);
    view.resize(100, 20);
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is cleared before the alpha is read.
    image.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, which would otherwise make the pixel
    // opaque.
    view.render(&image, {}, {}, QWidget::DrawChildren);
    EXPECT_EQ(image.pixelColor(50, 10).alpha(), 0);
}
