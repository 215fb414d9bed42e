/*
 * Checks the library's row, its header and the older-models disclosure by what they paint and what
 * a screen reader is told. The painting tests draw a widget into an image and compare whole images
 * or cut-out areas, so two states that should match must do so pixel for pixel. The accessibility
 * tests press through the action interface and watch the signals a click would send. Pictures kept
 * by ModelRowPictures can carry over from one drawing to the next, so the order of drawing and
 * clearing matters.
 */
#include "ui/models/ModelLibraryRow.h"
#include "ModelLibraryFixture.h"
#include "ui/kit/FavoriteStarButton.h"
#include "ui/models/ModelRowIcon.h"
#include "ui/models/ModelRowPictures.h"

#include "support/GlyphContrast.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QImage>
#include <QSignalSpy>

#include <functional>

#include <gtest/gtest.h>

using namespace velm;
using velm::testing::libraryModel;
using velm::testing::provider;

namespace {

// Gives the same id, provider and ratings each time and lets the name alone vary, so a second call
// with another name stands for a rename and not for another model.
Model rowModel(const QString& name)
{
    Model model = libraryModel(QStringLiteral("row-model"), name, ModelType::voice, EngineType::ggml,
                               provider(QStringLiteral("openai"), QStringLiteral("OpenAI")), 7, 4);
    model.isNew = true;
    model.language = QStringLiteral("en");
    return model;
}

// Draws at two device pixels to the point, so a 550-point-wide row gives 1100 pixels. The fill has
// to come before render(): a new QImage holds undefined pixels, and places the widget leaves
// unpainted could then differ between two equal rows.
QImage rendered(QWidget& widget)
{
    QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    widget.render(&image);
    return image;
}

// Takes the area in the widget's points and doubles it to match rendered(): a rect at (10, 8) of
// 16 by 16 is cut at (20, 16) with 32 by 32 pixels. The scale here and there must change together.
QImage part(const QImage& image, const QRect& area)
{
    return image.copy(QRect(area.topLeft() * 2, area.size() * 2));
}

QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x26, 0x26, 0x28));
    return palette;
}

const QString kLongName = QStringLiteral("Whisper Large Version Three Turbo Quantised For Small Machines");

} // namespace

TEST(ModelLibraryRowTest, TheRowDrawsItsStarAndIconItself)
{
    ModelLibraryRow row(rowModel(QStringLiteral("Whisper Base")));
    row.resize(550, ModelLibraryRow::kHeight);
    row.setDownload(ModelRowIconState::download, 0);
    const QImage before = rendered(row);

    row.setDownload(ModelRowIconState::downloaded, 1);
    const QImage downloaded = rendered(row);
    EXPECT_NE(part(downloaded, row.icon()->geometry()), part(before, row.icon()->geometry()));
    // The star's area must stay equal: a new download state may repaint the icon but not the star.
    EXPECT_EQ(part(downloaded, row.star()->geometry()), part(before, row.star()->geometry()));

    row.setFavorite(true);
    EXPECT_NE(part(rendered(row), row.star()->geometry()), part(downloaded, row.star()->geometry()));
}

TEST(ModelLibraryRowTest, AChangedRowDrawsAsAFreshOne)
{
    // The row keeps fonts and laid-out text between paints, and draws its
    // gauges, type cell and icon from pictures kept per look: whatever
    // changes since must show as a row built in the final state would.
    struct Case {
        // A case applies `change` to a row already painted, while `finalModel` and `finalWidth`
        // say how the fresh row is built. Both must describe the same end state. Font, palette and
        // download state are missing here because the loop copies them from the changed row.
        const char* name;
        std::function<void(ModelLibraryRow&)> change;
        Model finalModel;
        int finalWidth;
    };
    const Case cases[] = {
        {"renamed", [](ModelLibraryRow& row) { row.setModel(rowModel(kLongName)); }, rowModel(kLongName), 550},
        {"narrowed", [](ModelLibraryRow& row) { row.resize(480, ModelLibraryRow::kHeight); },
         rowModel(QStringLiteral("Whisper Base")), 480},
        {"font changed",
         [](ModelLibraryRow& row) {
             QFont font = row.font();
             font.setItalic(true);
             row.setFont(font);
         },
         rowModel(QStringLiteral("Whisper Base")), 550},
        {"rated and retyped",
         [](ModelLibraryRow& row) {
             Model model = rowModel(QStringLiteral("Whisper Base"));
             model.speed = 10;
             model.accuracy = 1;
             model.type = ModelType::language;
             row.setModel(model);
         },
         [] {
             // Has to repeat the edits made in the change above, value for value; a difference
             // would fail the case though the row drew correctly.
             Model model = rowModel(QStringLiteral("Whisper Base"));
             model.speed = 10;
             model.accuracy = 1;
             model.type = ModelType::language;
             return model;
         }(),
         550},
        {"dark", [](ModelLibraryRow& row) { row.setPalette(darkPalette()); }, rowModel(QStringLiteral("Whisper Base")),
         550},
        {"downloading", [](ModelLibraryRow& row) { row.setDownload(ModelRowIconState::downloading, 0.42); },
         rowModel(QStringLiteral("Whisper Base")), 550},
    };
    for (const Case& test : cases) {
        ModelLibraryRow changed(rowModel(QStringLiteral("Whisper Base")));
        changed.resize(550, ModelLibraryRow::kHeight);
        // This first drawing fills what the row keeps between paints. Without it the change would
        // find nothing kept, and a stale entry could not show.
        rendered(changed);
        test.change(changed);

        ModelLibraryRow fresh(test.finalModel);
        fresh.setFont(changed.font());
        fresh.setPalette(changed.palette());
        fresh.setDownload(changed.icon()->state(), changed.progress());
        fresh.resize(test.finalWidth, ModelLibraryRow::kHeight);
        // Drawn before the clear below, so that the changed row may still use pictures kept from
        // its earlier look. Clearing first would hide a stale one.
        const QImage changedImage = rendered(changed);
        // The fresh row makes every kept picture anew.
        ModelRowPictures::clear();
        EXPECT_EQ(changedImage, rendered(fresh)) << test.name;
    }
}

TEST(ModelLibraryRowTest, AScreenReaderOpensARowAndSortsByAColumnAsAClickDoes)
{
    ModelLibraryRow row(rowModel(QStringLiteral("Whisper Base")));
    row.resize(600, ModelLibraryRow::kHeight);
    row.show();
    QAccessibleInterface* item = QAccessible::queryAccessibleInterface(&row);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->role(), QAccessible::ListItem);
    EXPECT_EQ(item->text(QAccessible::Name), "Whisper Base");
    QSignalSpy opened(&row, &ModelLibraryRow::clicked);
    ASSERT_TRUE(item->actionInterface());
    item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(opened.size(), 1);

    ModelLibraryHeader header;
    header.resize(600, header.sizeHint().height());
    header.show();
    QAccessibleInterface* titles = QAccessible::queryAccessibleInterface(&header);
    ASSERT_NE(titles, nullptr);
    // Listed in the order of the ModelSortColumn values, since the loop turns its index straight
    // into a column: index 1 must be both the title "Type" and ModelSortColumn::type.
    const QStringList expected{"Model name", "Type", "Speed / Accuracy", "Cloud/Offline"};
    ASSERT_EQ(titles->childCount(), expected.size());
    QSignalSpy sorted(&header, &ModelLibraryHeader::columnClicked);
    // Accessible rects are in screen coordinates while columnRect() is in the header's own, hence
    // the mapToGlobal() of the corner; the size needs no mapping.
    for (int i = 0; i < titles->childCount(); ++i) {
        QAccessibleInterface* title = titles->child(i);
        EXPECT_EQ(title->role(), QAccessible::ColumnHeader);
        EXPECT_EQ(title->text(QAccessible::Name), expected[i]);
        // Where the click would sort by it.
        EXPECT_EQ(title->rect(), QRect(header.mapToGlobal(header.columnRect(ModelSortColumn(i)).topLeft()),
                                       header.columnRect(ModelSortColumn(i)).size()));
        title->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    ASSERT_EQ(sorted.size(), 4);
    // One signal per press, in the order of the presses, so entry 1 comes from the second title.
    EXPECT_EQ(sorted.at(1).first().value<ModelSortColumn>(), ModelSortColumn::type);
}

// The row's icon button is named for what pressing it does to the model,
// and the name follows the download.
TEST(ModelLibraryRowTest, TheIconIsNamedForWhatItDoesToTheModel)
{
    ModelLibraryRow row(rowModel(QStringLiteral("Whisper Base")));
    row.resize(600, ModelLibraryRow::kHeight);
    row.show();
    auto* icon = row.findChild<ModelRowIcon*>();
    ASSERT_NE(icon, nullptr);
    // The run ends on the state it began with, so a name that sticks after the change to `custom`
    // is caught as well.
    const struct Case {
        ModelRowIconState state;
        const char* name;
    } cases[] = {
        {ModelRowIconState::download, "Download Whisper Base"},
        {ModelRowIconState::downloading, "Cancel download of Whisper Base"},
        {ModelRowIconState::downloaded, "Delete Whisper Base"},
        {ModelRowIconState::custom, "Remove Whisper Base"},
        {ModelRowIconState::download, "Download Whisper Base"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        row.setDownload(c.state, c.state == ModelRowIconState::downloading ? 0.4 : 0);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(icon)->text(QAccessible::Name).toStdString(), c.name);
    }
    // Alone, the icon still says what it does, never its state's key.
    ModelRowIcon alone;
    // Without a row around it the icon has been given no model name, so it falls back to a plain
    // description of its state.
    alone.setState(ModelRowIconState::cloud);
    EXPECT_EQ(alone.accessibleName(), QStringLiteral("Cloud model"));
    alone.setState(ModelRowIconState::custom);
    EXPECT_EQ(alone.accessibleName(), QStringLiteral("Remove"));
}

// The column titles read at 4.5:1 as drawn on the list, light and dark.
TEST(ModelLibraryRowTest, TheColumnTitlesReadAtFourAndAHalfToOne)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        ModelLibraryHeader header;
        QPalette palette = header.palette();
        palette.setColor(QPalette::Window, dark ? QColor(0x1E, 0x1E, 0x1E) : QColor(0xEC, 0xEC, 0xEC));
        palette.setColor(QPalette::Button, palette.color(QPalette::Window));
        palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
        header.setPalette(palette);
        header.setAutoFillBackground(true);
        header.resize(600, header.sizeHint().height());
        const QImage picture = header.grab().toImage();
        for (const ModelSortColumn column :
             {ModelSortColumn::name, ModelSortColumn::type, ModelSortColumn::speed, ModelSortColumn::cloudOffline}) {
            EXPECT_GE(velm::test::glyphContrast(picture, header.columnRect(column)), 4.5) << int(column);
        }
    }
}

// "OLDER MODELS", small capitals, reads at 4.5:1 as drawn (its strongest
// glyph pixel against the list), light and dark.
TEST(ModelLibraryRowTest, TheOlderModelsDisclosureReadsAtFourAndAHalfToOne)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        OlderModelsDisclosure disclosure;
        QPalette palette = disclosure.palette();
        palette.setColor(QPalette::Window, dark ? QColor(0x1E, 0x1E, 0x1E) : QColor(0xEC, 0xEC, 0xEC));
        palette.setColor(QPalette::Button, palette.color(QPalette::Window));
        palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
        disclosure.setPalette(palette);
        disclosure.setAutoFillBackground(true);
        disclosure.resize(disclosure.sizeHint());
        const QImage picture = disclosure.grab().toImage();
        // Measures the strip from x 0 to 139 and y 8 to 29, where the title is expected; a title
        // that moves needs a new rect here.
        EXPECT_GE(velm::test::glyphContrast(picture, QRect(0, 8, 140, 22)), 4.5);
    }
}
