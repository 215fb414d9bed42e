#include "ui/models/ModelRowIcon.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace velm;

namespace {

QImage rendered(ModelRowIcon& icon)
{
    QImage image(icon.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    icon.render(&image);
    return image;
}

} // namespace

TEST(ModelRowIconTest, EachStateDrawsItsOwnPicture)
{
    ModelRowIcon icon;
    QList<QImage> pictures;
    for (const auto state : {ModelRowIconState::download, ModelRowIconState::downloading, ModelRowIconState::downloaded,
                             ModelRowIconState::cloud}) {
        icon.setState(state, 0.5);
        EXPECT_EQ(icon.stateKey(), stateKey(state));
        const QImage picture = rendered(icon);
        for (const QImage& earlier : pictures)
            EXPECT_NE(picture, earlier) << stateKey(state).toStdString();
        pictures.append(picture);
    }
    icon.setState(ModelRowIconState::downloading, 0.25);
    const QImage quarter = rendered(icon);
    icon.setState(ModelRowIconState::downloading, 0.75);
    EXPECT_NE(rendered(icon), quarter) << "the ring follows the progress";
}

TEST(ModelRowIconTest, SwapRunsOnlyWhenShownAndSettles)
{
    ModelRowIcon icon;
    icon.setState(ModelRowIconState::downloading, 0.2);
    EXPECT_FALSE(icon.isSwapping()) << "a hidden icon changes at once";

    icon.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&icon));
    icon.setState(ModelRowIconState::downloading, 0.4);
    EXPECT_FALSE(icon.isSwapping()) << "progress alone is no new icon";
    icon.setState(ModelRowIconState::downloaded);
    EXPECT_TRUE(icon.isSwapping());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !icon.isSwapping(); }, 5000));

    ModelRowIcon settled;
    settled.setState(ModelRowIconState::downloaded);
    EXPECT_EQ(rendered(icon), rendered(settled));
}

TEST(ModelRowIconTest, CloudGlyphIsNoButton)
{
    ModelRowIcon icon;
    QSignalSpy clicks(&icon, &QAbstractButton::clicked);
    icon.setState(ModelRowIconState::cloud);
    EXPECT_FALSE(icon.toolTip().isEmpty());
    QTest::mouseClick(&icon, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 0);
    icon.setState(ModelRowIconState::download);
    QTest::mouseClick(&icon, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
}
