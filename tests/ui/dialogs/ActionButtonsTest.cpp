/*
 * Checks the dialogs' buttons by their painted pixels, texts, enabled state and size hints, and
 * the warning built from a list of mode updates by its fields. Colours are read in two ways: from
 * the static colour functions, and from an image painted by test::render, whose background is
 * clear, so a pixel's alpha is the button's own. The widgets are not shown in a window, so each
 * test sizes a button to its hint before it renders it.
 */
#include "DialogTestSupport.h"
#include "support/EventLoop.h"
#include "ui/dialogs/ModeCardActionButton.h"
#include "ui/dialogs/ModelUpdateConfirmation.h"
#include "ui/dialogs/PageActionButton.h"
#include "ui/dialogs/SectionLabel.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace velm;

namespace {

// Fills the id and the three presentation texts and leaves the rest of ModeUpdate at its defaults.
// fromLatin1 suits the ASCII arguments used below; text beyond Latin-1 would come out garbled.
ModeUpdate update(const char* id, const char* modelID, const char* title, const char* description)
{
    ModeUpdate value;
    value.id = QString::fromLatin1(id);
    value.presentation = {QString::fromLatin1(modelID), QString::fromLatin1(title), QString::fromLatin1(description)};
    return value;
}

} // namespace

TEST(ModeCardActionButton, ProminentColoursAndDisabledClicks)
{
    ModeCardActionButton button(QStringLiteral("Try now"), false, true);
    button.setPalette(test::paletteFor(ColorScheme::light));
    button.resize(button.sizeHint());
    const QImage image = test::render(button);
    // Column 2 at mid height is inside the left edge and before the title, so the pixel is fill
    // alone and can be compared exactly.
    EXPECT_EQ(image.pixelColor(2, button.height() / 2), QColor(0x00, 0x91, 0xFF));

    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    button.setDisabled(true);
    QTest::mouseClick(&button, Qt::LeftButton);
    // Still 1: the second click reached a disabled button and emitted nothing.
    EXPECT_EQ(clicks, 1);
    // Disabled: the same fill at 0.6 opacity over transparency.
    const QImage faded = test::render(button);
    // An opaque fill at 0.6 opacity leaves an alpha of 153 out of 255; the tolerance of 0.02 is
    // about five levels.
    EXPECT_NEAR(faded.pixelColor(2, button.height() / 2).alphaF(), 0.6, 0.02);

    EXPECT_EQ(ModeCardActionButton::textColor(false, true), QColor(Qt::white));
    EXPECT_NEAR(ModeCardActionButton::fillColor(false, false).alphaF(), 0.12, 0.001);
}

TEST(ModeUpdateAvailableButton, ApplyingShowsItsTitleDisabledAndNeverProminent)
{
    // Built with applying already true, so the constructor has to reach the same state as
    // setApplying(true) would.
    ModeUpdateAvailableButton button(QStringLiteral("Update"), QStringLiteral("Updating…"), true);
    EXPECT_EQ(button.text(), QStringLiteral("Updating…"));
    EXPECT_FALSE(button.isEnabled());
    EXPECT_FALSE(button.isProminent());
    button.setApplying(false);
    EXPECT_EQ(button.text(), QStringLiteral("Update"));
    EXPECT_TRUE(button.isEnabled());
}

TEST(PageActionButton, PaddingHoverAndAppearance)
{
    PageActionButton plain(QStringLiteral("Export"), std::nullopt);
    PageActionButton symbol(QStringLiteral("Export"), QStringLiteral("xmark"));
    EXPECT_EQ(plain.leadingPadding(), 10);
    EXPECT_EQ(symbol.leadingPadding(), 6);
    // The symbol saves 4 points of leading padding (10 down to 6) and brings 11 and 4 of its own,
    // so the button is 11 points wider.
    EXPECT_EQ(symbol.sizeHint().width() - plain.sizeHint().width(), -4 + 11 + 4);

    EXPECT_NEAR(PageActionButton::fillColor(true, 0).alphaF(), 0.10, 0.001);
    EXPECT_NEAR(PageActionButton::fillColor(true, 1).alphaF(), 0.14, 0.001);
    EXPECT_NEAR(PageActionButton::fillColor(false, 0).alphaF(), 0.08, 0.001);
    EXPECT_NEAR(PageActionButton::fillColor(false, 1).alphaF(), 0.11, 0.001);

    // The fill follows the appearance the button is in, at once.
    plain.resize(plain.sizeHint());
    // The same button is painted under both palettes without being rebuilt, so a fill kept from
    // the first render would fail here. Row 1 lies above the title. Red reads 255 for a white tint
    // and 0 for a black one, however faint, because pixelColor undoes the premultiplied alpha.
    plain.setPalette(test::paletteFor(ColorScheme::dark));
    const QColor dark = test::render(plain).pixelColor(plain.width() / 2, 1);
    plain.setPalette(test::paletteFor(ColorScheme::light));
    const QColor light = test::render(plain).pixelColor(plain.width() / 2, 1);
    EXPECT_EQ(dark.red(), 255);
    EXPECT_EQ(light.red(), 0);

    SectionLabel label(QStringLiteral("Today"));
    EXPECT_EQ(SectionLabel::textColor(true), QColor::fromRgbF(1, 1, 1, 0.55f));
    EXPECT_GT(label.sizeHint().width(), 0);
}

TEST(ModelUpdateConfirmation, DeduplicatesJoinsAndListsEachModelOnce)
{
    // An empty list still gives a complete warning: the plural title and button, with no message
    // and no logos.
    const WarningConfig empty = modelUpdateConfirmation({});
    EXPECT_EQ(empty.title, QStringLiteral("Update your models"));
    EXPECT_TRUE(empty.message.isEmpty());
    EXPECT_TRUE(empty.iconSpec.ids.isEmpty());
    EXPECT_EQ(empty.primaryButtonText, QStringLiteral("Update all"));
    EXPECT_EQ(empty.width, 284);
    EXPECT_FALSE(empty.secondaryIsCancel);
    EXPECT_EQ(empty.secondaryButtonText, QStringLiteral("Not now"));

    // Both updates have the id u1, so the second is dropped with its title and text. The one left
    // lends the warning its own title and the singular button.
    const WarningConfig same =
        modelUpdateConfirmation({update("u1", "m1", "New Base", "Faster."), update("u1", "m1", "Other", "Ignored.")});
    EXPECT_EQ(same.title, QStringLiteral("New Base"));
    EXPECT_EQ(same.message, QStringLiteral("Faster."));
    EXPECT_EQ(same.primaryButtonText, QStringLiteral("Update model"));

    // Three different ids over two models: each update keeps its paragraph, while m1 gets one logo
    // although two updates name it.
    const WarningConfig two = modelUpdateConfirmation(
        {update("u1", "m1", "A", "First."), update("u2", "m1", "B", "Second."), update("u3", "m2", "C", "Third.")});
    EXPECT_EQ(two.title, QStringLiteral("Update your models"));
    EXPECT_EQ(two.message, QStringLiteral("First.\n\nSecond.\n\nThird."));
    EXPECT_EQ(two.iconSpec.ids, (QStringList{"m1", "m2"}));
    EXPECT_EQ(two.buttonLayout, ButtonLayout::horizontal);
    EXPECT_EQ(two.contentAlignment, ContentAlignment::center);
}
