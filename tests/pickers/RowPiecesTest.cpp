/*
 * Checks three independent parts of a picker row: where the label puts its title, the hover fill
 * for each colour scheme, and the corner radius read from the window around a view. The first two
 * are plain value checks, while the radius test moves one view between windows and lets events run
 * before each reading.
 */
#include "ui/kit/DynamicRoundedCornerView.h"
#include "ui/kit/DynamicRoundedCornerWindow.h"
#include "ui/kit/KitColors.h"
#include "ui/pickers/GlassPickerRowStyle.h"
#include "ui/pickers/PickerRowLabel.h"
#include "ui/pickers/WindowCornerRadiusReader.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace velm {
namespace {

// Both titles start at 32, so the room for a checkmark is taken from the right end. A title of 300
// wide letters still gives a height of 28, so long text never wraps.
TEST(PickerRowLabel, TitlesLineUpWhateverTheIconWidth)
{
    const QRectF row(0, 0, 240, PickerRowLabel::kHeight);
    EXPECT_EQ(PickerRowLabel::titleRect(row, false).left(), 32);
    EXPECT_EQ(PickerRowLabel::titleRect(row, true).left(), 32);
    EXPECT_LT(PickerRowLabel::titleRect(row, true).width(), PickerRowLabel::titleRect(row, false).width());
    PickerRowLabel label(QString(300, QLatin1Char('W')), true, QStringLiteral("checkmark"));
    EXPECT_EQ(label.sizeHint().height(), 28);
    EXPECT_EQ(label.height(), 28);
}

TEST(GlassPickerRowStyle, HoverFill)
{
    EXPECT_EQ(GlassPickerRowStyle{true}.fillColor(ColorScheme::dark), whiteAt(0.08));
    EXPECT_EQ(GlassPickerRowStyle{true}.fillColor(ColorScheme::light), blackAt(0.08));
    EXPECT_EQ(GlassPickerRowStyle{false}.fillColor(ColorScheme::dark).alpha(), 0);
}

TEST(WindowCornerRadiusReader, OwnRoundedWindowsOrTheFallback)
{
    DynamicRoundedCornerWindow rounded(QRect(0, 0, 300, 200));
    rounded.containerView()->setCornerRadius(22);
    auto* view = new QWidget(rounded.containerView());
    auto& reader = *new WindowCornerRadiusReader(view); // owned by the view
    QSignalSpy changes(&reader, &WindowCornerRadiusReader::radiusChanged);
    QTest::qWait(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(reader.radius(), 22);

    QWidget framed;
    view->setParent(&framed);
    QCoreApplication::processEvents();
    EXPECT_EQ(reader.radius(), WindowCornerRadiusReader::kFallbackRadius);

    // The same radius read again writes nothing.
    const int writes = int(changes.count());
    // Leaving and returning before events run ends at the same fallback radius, so no change may
    // be signalled.
    view->setParent(nullptr);
    view->setParent(&framed);
    QCoreApplication::processEvents();
    EXPECT_EQ(changes.count(), writes);
    delete view;
}

} // namespace
} // namespace velm
