/*
 * Checks the exported stats card pixel by pixel, then the sheet that saves or shares it and the
 * overlay that shows that sheet. The card tests render an image from a RecordingStats and convert
 * card points to pixels with one factor, 1080 / 259. The sheet tests put callbacks in Actions in
 * place of the save dialog and the share action. The overlay test works through StatsShareState: a
 * payload set there opens the sheet, and closing clears it. Closing takes time, so that test runs
 * the event loop before it looks at the result.
 */
#include "ui/stats/StatsShareSheet.h"
#include "ui/stats/DimmingOverlay.h"
#include "ui/stats/StatsShareCardContent.h"
#include "ui/stats/StatsShareOverlay.h"

#include "support/EventLoop.h"
#include "support/TempDir.h"

#include <QAbstractButton>
#include <QImageReader>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace velm;

namespace {

RecordingStats sampleStats()
{
    RecordingStats stats;
    stats.averageWordsPerMinute = 152.7;
    stats.timeSaved = 5400;
    stats.mostUsedMode = QStringLiteral("Email");
    return stats;
}

/// Rows of the image from `fromRow` down that are pure black across the whole width.
bool rowsAreBlack(const QImage& image, int fromRow)
{
    // A fromRow at or past the last row leaves nothing to scan and gives true, so callers must
    // check the image height separately. qRgb sets alpha to 255, so a transparent black pixel
    // fails as well.
    for (int y = fromRow; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(0, 0, 0))
                return false;
    return true;
}

} // namespace

TEST(StatsShareCard, ImageIsTenEightyWideOpaqueWithTheBlackBand)
{
    const RecordingStats stats = sampleStats();
    const QImage image = StatsShareCardContent::renderImage(stats);
    EXPECT_EQ(image.width(), 1080);
    EXPECT_FALSE(image.hasAlphaChannel());
    const qreal scale = 1080 / 259.0;
    const qreal cardHeight = StatsShareCardContent::naturalHeight(stats, 259);
    EXPECT_NEAR(image.height(), (cardHeight + 30) * scale, 1.0);
    // The 30 points below the card (about 125 pixels) are black.
    EXPECT_TRUE(rowsAreBlack(image, int(std::ceil(cardHeight * scale))));
    // The waveform is drawn: white pixels in its band.
    bool white = false;
    // One row through the middle of the waveform is enough: (44 + 41.5) * 4.17 is row 356. The
    // scan stops at the first bright pixel.
    for (int x = 0; x < image.width() && !white; ++x)
        white = qGray(image.pixel(x, int((44 + 41.5) * scale))) > 200;
    EXPECT_TRUE(white);
}

TEST(StatsShareCard, FingerprintBarHeightsFromAColumnScan)
{
    RecordingStats stats;
    stats.mostUsedMode = QStringLiteral("abc");
    stats.averageWordsPerMinute = 55.0;
    stats.timeSaved = 600;
    const QImage image = StatsShareCardContent::renderImage(stats);
    const qreal scale = 1080 / 259.0;
    // Counts the bright pixels of one column from the top to just under the waveform, row 530, and
    // turns the count back into points. At 1.5 points the column is 6, and 22 lit pixels there
    // give about 5.28.
    const auto barHeight = [&](qreal pointX) {
        const int column = int(pointX * scale);
        int lit = 0;
        for (int y = 0; y < int((44 + 83) * scale) + 2; ++y)
            lit += qGray(image.pixel(column, y)) > 128 ? 1 : 0;
        return lit / scale;
    };
    // The first tall bar lies at the waveform's leading edge (x = 1 point),
    // the last ends at its trailing edge (x = 258 points).
    EXPECT_NEAR(barHeight(1.5), 5.33, 0.3);
    // 0.3 points is about 1.25 pixels, so a bar may be off by one pixel row but not by two.
    EXPECT_NEAR(barHeight(257.5), 34.96, 0.3);
}

TEST(StatsShareSheetSave, WritesThePngOrSaysItCouldNot)
{
    test::TempDir dir;
    const struct {
        const char* name;
        QString target;
        bool saved;
    } cases[] = {
        {"writable folder", dir.filePath(QStringLiteral("card.png")), true},
        {"removed folder", dir.filePath(QStringLiteral("gone/card.png")), false},
        {"target is a folder", dir.path(), false},
        {"cancelled", QString(), false},
    };
    for (const auto& c : cases) {
        StatsShareSheet::Actions actions;
        QString proposed;
        actions.chooseSaveTarget = [&](QWidget*, const QString& name) {
            proposed = name;
            return c.target;
        };
        StatsShareSheet sheet(sampleStats(), true, actions);
        sheet.saveImage();
        EXPECT_EQ(proposed, QStringLiteral("velmorandine-stats.png")) << c.name;
        EXPECT_EQ(sheet.showsCheckmark(), c.saved) << c.name;
        // An empty target means the user cancelled, which is neither saved nor failed: no
        // checkmark and no error text. Only a named target that could not be written must leave an
        // error.
        const bool failed = !c.saved && !c.target.isEmpty();
        EXPECT_EQ(sheet.saveError().isEmpty(), !failed) << c.name;
        if (c.saved) {
            QImageReader reader(c.target);
            EXPECT_EQ(reader.format(), QByteArray("png"));
            EXPECT_EQ(reader.size().width(), 1080);
        }
    }
}

TEST(StatsShareSheetShare, HandsOverTheImageAndTheRange)
{
    QByteArray shared;
    // Optional so that a share callback that never ran, nullopt, is told apart from one that got
    // false.
    std::optional<bool> allTime;
    StatsShareSheet::Actions actions;
    actions.share = [&](const QByteArray& png, bool isAllTime) {
        shared = png;
        allTime = isAllTime;
    };
    StatsShareSheet sheet(sampleStats(), false, actions);
    sheet.shareButton()->click();
    EXPECT_TRUE(shared.startsWith("\x89PNG"));
    EXPECT_EQ(allTime, false);
}

TEST(StatsShareOverlayTest, EscapeTwiceClosesOnceAndALatePayloadIsDropped)
{
    QWidget window;
    window.resize(800, 600);
    StatsShareState state;
    StatsShareOverlay overlay(state, &window, {});
    QSignalSpy closed(overlay.overlay(), &DimmingOverlay::closed);

    state.setPayload(StatsShareState::Payload{sampleStats(), true});
    ASSERT_NE(overlay.sheet(), nullptr);
    // The window itself is never shown, so isVisible would be false; isVisibleTo asks whether the
    // overlay would appear along with it.
    EXPECT_TRUE(overlay.overlay()->isVisibleTo(&window));
    EXPECT_EQ(overlay.overlay()->geometry(), window.rect());
    // A second payload while open changes nothing on screen.
    RecordingStats other = sampleStats();
    other.averageWordsPerMinute = 10;
    state.setPayload(StatsShareState::Payload{other, false});
    StatsShareSheet* sheet = overlay.sheet();

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The same stack event can be sent twice because sendEvent delivers at once and does not take
    // ownership. With dismissSheet below, three close requests arrive before the test waits.
    QCoreApplication::sendEvent(sheet, &escape);
    QCoreApplication::sendEvent(sheet, &escape);
    overlay.dismissSheet();
    // A payload set while closing goes with the old one.
    state.setPayload(StatsShareState::Payload{sampleStats(), true});
    ASSERT_TRUE(test::waitUntil([&] { return closed.size() >= 1; }, 3000));
    // Keeps the loop running after the first closed signal, so that a second one would be counted.
    test::spinFor(300);
    EXPECT_EQ(closed.size(), 1);
    EXPECT_FALSE(state.payload());
    EXPECT_EQ(overlay.sheet(), nullptr);
    EXPECT_FALSE(overlay.overlay()->isVisibleTo(&window));

    // The next share opens a fresh sheet.
    state.setPayload(StatsShareState::Payload{other, false});
    ASSERT_NE(overlay.sheet(), nullptr);
    EXPECT_FALSE(overlay.sheet()->showsCheckmark());
}
