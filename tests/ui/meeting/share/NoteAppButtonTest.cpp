/*
 * Checks the round note buttons and their icons by rendering them to images and reading pixels.
 * Button tests paint over white, so the strength of a black circle reads as grey and that of a
 * blue one as a loss of red. Icon tests paint into a transparent picture of 48 by 48 and measure
 * the box that was covered. Mouse and hover events go straight to the widget, and the press
 * animation is waited for before its pixels are read.
 */
#include "ui/meeting/share/NoteAppButton.h"
#include "support/EventLoop.h"
#include "ui/meeting/share/NoteAppIcon.h"

#include <QEnterEvent>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace velm {
namespace {

using test::waitUntil;

// The id is the lower-cased name behind a prefix, so Slack becomes preset:slack. A null asset
// leaves assetName as constructed.
MeetingNoteDestination preset(MeetingNoteApp app, const char* name, const char* asset)
{
    MeetingNoteDestination destination;
    destination.id = QStringLiteral("preset:") + QString::fromLatin1(name).toLower();
    destination.name = QString::fromLatin1(name);
    if (asset)
        destination.assetName = QString::fromLatin1(asset);
    destination.knownApp = app;
    return destination;
}

QImage renderOnWhite(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // DrawChildren alone leaves out the window background, which would otherwise cover the white
    // fill and shift the values read.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

/// The rows and columns the picture covers, as a rectangle.
QRect paintedBounds(const QImage& image)
{
    // Starts null, and uniting with a null rectangle gives the other one, so a picture without
    // paint returns a null rectangle. The threshold of 8 leaves out very faint edge pixels.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 8)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// The frame is centred on 24, 24; at the default side of 28 it spans 10 to 38 on both axes.
QImage iconPicture(const NoteAppIcon& icon, qreal side = 28)
{
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(painter, QRectF(24 - side / 2, 24 - side / 2, side, side), ColorScheme::light);
    return image;
}

TEST(NoteAppButtonTest, CircleDarkensOnHoverAndPressAndTheButtonShrinksWhilePressed)
{
    NoteAppButton button;
    QPalette palette;
    palette.setColor(QPalette::WindowText, Qt::black);
    button.setPalette(palette);
    button.setSymbol(QStringLiteral("magnifyingglass"));
    button.show();

    // A point inside the circle, clear of the label; the circle's left edge
    // row, which leaves the picture when the button shrinks.
    const QPoint probe(8, 24);
    // Renders anew at each call, so it shows the state of that moment. With black ink on white the
    // three channels are equal, and red stands for grey.
    auto grey = [&](QPoint at) { return renderOnWhite(button).pixelColor(at).red(); };
    // Black at a given alpha over white leaves 255 * (1 - alpha): an alpha of 0.1 would give
    // 229.5.
    auto expected = [](qreal alpha) { return 255.0 * (1 - alpha); };

    EXPECT_NEAR(grey(probe), expected(NoteAppButton::kRestAlpha), 1.5);
    const QPointF inside(24, 24);
    QEnterEvent enter(inside, inside, button.mapToGlobal(inside));
    // sendEvent delivers before it returns, so the hover state can be read on the next line, and
    // the real pointer stays out of it.
    QCoreApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.isHovering());
    EXPECT_NEAR(grey(probe), expected(NoteAppButton::kHoverAlpha), 1.5);
    EXPECT_LT(grey(QPoint(0, 24)), 245); // the full-size circle reaches the edge

    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(24, 24));
    ASSERT_TRUE(waitUntil([&] { return qFuzzyCompare(button.pressProgress(), 1.0); })) << button.pressProgress();
    EXPECT_NEAR(grey(probe), expected(NoteAppButton::kPressedAlpha), 1.5);
    EXPECT_GT(grey(QPoint(0, 24)), 250); // 96 %: the edge column is (almost) white

    // Released over the button: back to the hover circle.
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(24, 24));
    // qFuzzyCompare does not work against zero, hence qFuzzyIsNull for the end of the release.
    ASSERT_TRUE(waitUntil([&] { return qFuzzyIsNull(button.pressProgress()); })) << button.pressProgress();
    EXPECT_NEAR(grey(probe), expected(NoteAppButton::kHoverAlpha), 1.5);
}

TEST(NoteAppButtonTest, ADropTargetShowsTheAccentCircle)
{
    NoteAppButton button;
    QPalette palette;
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(0, 0, 255));
    button.setPalette(palette);
    button.setSymbol(QStringLiteral("magnifyingglass"));
    const QColor rest = renderOnWhite(button).pixelColor(8, 24);
    button.setDropHighlighted(true);
    const QImage highlighted = renderOnWhite(button);
    // Blue over white keeps the blue channel at 255 and lowers red, so the gap between the two
    // shows the accent.
    EXPECT_GT(highlighted.pixelColor(8, 24).blue(), highlighted.pixelColor(8, 24).red() + 20);
    EXPECT_LT(highlighted.pixelColor(0, 24).red(), 200); // the 60 % line at the edge
    button.setDropHighlighted(false);
    EXPECT_EQ(renderOnWhite(button).pixelColor(8, 24), rest);
}

TEST(NoteAppButtonTest, TheCornersOfTheSquareTakeNoClicks)
{
    NoteAppButton button;
    button.show();
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });
    // The point 2, 2 lies about 31 from the centre at 24, 24, outside a radius of 24; the point
    // 24, 40 lies 16 away, inside it.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(clicks, 0);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(24, 40));
    EXPECT_EQ(clicks, 1);
}

TEST(NoteAppButtonTest, IconsFitTheirFrameAndNotionsIsSmaller)
{
    const struct {
        MeetingNoteApp app;
        const char* name;
        const char* asset;
        // The side the painted box should have in a frame of 28; for Notion that is 28 * 0.84 =
        // 23.52.
        qreal expectedSide;
    } cases[] = {
        {MeetingNoteApp::slack, "Slack", "shareSlack", 28},
        {MeetingNoteApp::obsidian, "Obsidian", "shareObsidian", 28},
        {MeetingNoteApp::notion, "Notion", "shareNotion", 28 * 0.84},
    };
    for (const auto& c : cases) {
        const NoteAppIcon icon(preset(c.app, c.name, c.asset));
        EXPECT_FALSE(icon.isEntryIcon());
        EXPECT_EQ(icon.assetName(), QString::fromLatin1(c.asset));
        const QRect bounds = paintedBounds(iconPicture(icon));
        EXPECT_NEAR(bounds.width(), c.expectedSide, 1.5) << c.name;
        EXPECT_NEAR(bounds.height(), c.expectedSide, 1.5) << c.name;
        // QRect::center rounds down to a pixel index, so columns 10 to 37 give 23; the added half
        // moves it to that pixel's middle, 23.5.
        EXPECT_NEAR(bounds.center().x() + 0.5, 24, 1) << c.name;
    }
}

TEST(NoteAppButtonTest, ADestinationWithoutAssetAsksForShareAndItsName)
{
    MeetingNoteDestination notes;
    notes.id = QStringLiteral("preset:notes");
    notes.name = QStringLiteral("Notes");
    EXPECT_EQ(NoteAppIcon::assetNameFor(notes), QStringLiteral("shareNotes"));
    // A name the logo table does not know still gets a full tile: the same
    // plain application tile for every such name, no letter standing in for a logo.
    MeetingNoteDestination other;
    other.name = QStringLiteral("\u05E2\u05D5\u05E8\u05DA"); // right-to-left
    const QImage unknown = iconPicture(NoteAppIcon(other));
    const QRect bounds = paintedBounds(unknown);
    EXPECT_NEAR(bounds.width(), 28, 1.5);
    for (const char* name : {"Zed", "Anki"}) {
        MeetingNoteDestination another;
        another.name = QString::fromLatin1(name);
        // Whole pictures are compared, so a single pixel that depended on the name would fail.
        EXPECT_EQ(iconPicture(NoteAppIcon(another)), unknown) << name;
    }
}

TEST(NoteAppButtonTest, AnInstalledApplicationShowsItsEntrysIconAtTheFrameOrFallsBack)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Writes a solid red PNG and a desktop entry whose Icon is the PNG's full path, and returns
    // the entry's path. EXPECT is used because ASSERT returns without a value, which a lambda
    // returning a string does not allow. The QFile destructor closes the entry before it is read.
    auto writeApp = [&](const QString& stem, const QSize& iconSize) {
        const QString png = folder.filePath(stem + QStringLiteral(".png"));
        QImage image(iconSize, QImage::Format_ARGB32);
        image.fill(QColor(200, 0, 0));
        EXPECT_TRUE(image.save(png));
        const QString entry = folder.filePath(stem + QStringLiteral(".desktop"));
        QFile file(entry);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=" + stem.toUtf8() + "\nExec=true\nIcon=" + png.toUtf8() +
                   "\n");
        return entry;
    };
    MeetingNoteDestination installed;
    installed.id = QStringLiteral("installed:x");
    installed.name = QStringLiteral("Red");
    installed.assetName = QStringLiteral("shareSlack");
    // 64 by 32 scaled to a width of 28 gives a height of 14.
    installed.applicationPath = writeApp(QStringLiteral("red"), QSize(64, 32));

    // The entry's icon wins over the asset, keeps its 2:1 shape and fits the frame.
    const NoteAppIcon icon(installed);
    EXPECT_TRUE(icon.isEntryIcon());
    const QImage picture = iconPicture(icon);
    const QRect bounds = paintedBounds(picture);
    EXPECT_NEAR(bounds.width(), 28, 1.5);
    EXPECT_NEAR(bounds.height(), 14, 1.5);
    EXPECT_EQ(picture.pixelColor(24, 24).red(), 200);

    // An icon too large to read is not drawn; the brand tile stands in.
    installed.applicationPath = writeApp(QStringLiteral("huge"), QSize(2048, 2048));
    const NoteAppIcon fallback(installed);
    // The PNG itself is valid, so its size of 2048 by 2048 is what rules it out; the asset set
    // above then applies.
    EXPECT_FALSE(fallback.isEntryIcon());
    EXPECT_EQ(fallback.assetName(), QStringLiteral("shareSlack"));
}

} // namespace
} // namespace velm
