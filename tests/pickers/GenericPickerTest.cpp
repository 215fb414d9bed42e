/*
 * Drives the generic picker as a user or a screen reader would: opening its panel, searching,
 * moving the row focus, choosing and closing. Each opening creates a new, numbered panel, so tests
 * change options or row callbacks and then open again to see them in use. A choice changes the
 * selection at once, while the panel closes on a later turn of the event loop. Keys sent to
 * another window must still reach an open panel, because the panel itself does not take the focus.
 * The last test checks the pixels of the tag drawn in a row.
 */
#include "PanelFixture.h"

#include "ui/pickers/PickerPressDragTrigger.h"
#include "ui/pickers/PickerRowTag.h"
#include "ui/pickers/VelmoPicker.h"
#include "ui/pickers/VelmoPickerPanel.h"
#include "ui/text/PlainInputField.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QPainter>

namespace velm::test {
namespace {

// Adds a ready-made picker to the panel fixture, whose owner window, environment and scheduler the
// tests use directly.
class GenericPicker : public PanelFixture {
protected:
    VelmoPicker* makePicker(QVariantList options, QVariant selection, bool searchable = false)
    {
        auto* picker = new VelmoPicker(QStringLiteral("VelmoPickerPanel-recordingRetention"), std::move(options),
                                       std::move(selection), &owner, environment);
        picker->setGeometry(150, 20, 120, 24);
        picker->setSearchable(searchable);
        // Set for each picker, searchable or not, so a test that wants no search function has to
        // clear it.
        picker->rows().searchText = [](const QVariant& option) { return option.toString(); };
        picker->show();
        return picker;
    }
    // Needed after a choice or a key, since the panel reacts to them on the event loop.
    static void settle() { QCoreApplication::processEvents(); }
};

TEST_F(GenericPicker, EachOpeningNamesItsPanel)
{
    VelmoPicker* picker = makePicker({"a", "b"}, "a");
    // The number goes on from one opening to the next and is not reset by closing.
    for (int n = 1; n <= 3; ++n) {
        picker->openPanel();
        EXPECT_EQ(picker->panel()->objectName(), QStringLiteral("VelmoPickerPanel-recordingRetention-%1").arg(n));
        picker->closePanel();
    }
}

TEST_F(GenericPicker, PlacementUnderTheButton)
{
    VelmoPicker* picker = makePicker({"a", "b"}, "a");
    picker->setPanelWidth(200);
    const QRectF button = picker->buttonFrame();
    picker->openPanel();
    QRectF visible = picker->panel()->visibleFrame();
    // Without a set alignment the right edges meet and the panel extends to the left.
    EXPECT_EQ(visible.right(), button.right());
    EXPECT_EQ(visible.top(), button.bottom() + 5);
    EXPECT_EQ(visible.width(), 200);
    // The button grown by 5 on each side, which also covers the 5 pixel gap above the panel.
    EXPECT_EQ(*picker->panel()->excludeFrame(), button.adjusted(-5, -5, 5, 5));

    picker->setPanelAlignment(Qt::AlignLeading);
    // Opens a second time without closing, so that a new panel is placed with the new alignment.
    picker->openPanel();
    visible = picker->panel()->visibleFrame();
    EXPECT_EQ(visible.left(), button.left());
    // The panel is 200 wide and the button 120, so 80 stick out on the right.
    EXPECT_EQ(visible.right() - button.right(), 80);
}

TEST_F(GenericPicker, SearchIsAPlainCaseInsensitiveSubstring)
{
    VelmoPicker* picker =
        makePicker({"English", "German", "Nigerian", "Tagalog", "Geraldton", "a.*b (c"}, "English", true);
    picker->openPanel();
    VelmoPickerPanel* view = picker->panelView();
    // "ger" is also found inside "Nigerian", which shows that the match is not tied to the start.
    // ".*", "(" and "[" are taken literally, and a single space is searched for rather than
    // trimmed away.
    struct Case {
        QString query;
        QVariantList listed;
    } const cases[] = {
        {"ger", {"German", "Nigerian", "Geraldton"}},
        {"GER", {"German", "Nigerian", "Geraldton"}},
        {".*", {"a.*b (c"}},
        {"(", {"a.*b (c"}},
        {"[", {}},
        {" ", {"a.*b (c"}},
        {QString(10000, QLatin1Char('x')), {}},
        {"", {"English", "German", "Nigerian", "Tagalog", "Geraldton", "a.*b (c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.left(20).toStdString());
        view->setSearchQuery(c.query);
        EXPECT_EQ(view->filteredOptions(), c.listed);
    }
    // Typing goes through the field.
    QTest::keyClicks(view->searchField(), "tag");
    EXPECT_EQ(view->filteredOptions(), QVariantList{"Tagalog"});
    // No search text function: the field filters nothing.
    picker->rows().searchText = nullptr;
    picker->openPanel();
    picker->panelView()->setSearchQuery("zzz");
    EXPECT_EQ(picker->panelView()->filteredOptions().size(), 6);
}

TEST_F(GenericPicker, ArrowKeysSkipDisabledRowsWithoutWrapping)
{
    // The selection is not among the options, so the focus has no row to start from.
    VelmoPicker* picker = makePicker({"a", "b", "c", "d", "e"}, "zzz");
    picker->rows().isOptionDisabled = [](const QVariant& option) { return option == "c" || option == "e"; };
    picker->openPanel();
    VelmoPickerPanel* view = picker->panelView();
    view->moveFocus(1);
    EXPECT_EQ(view->focusedOption(), "a") << "selection not listed: Down starts at the first row";
    view->moveFocus(-1);
    EXPECT_EQ(view->focusedOption(), "a") << "no wrap at the top";
    view->moveFocus(1);
    view->moveFocus(1);
    // The two steps go from "a" to "b" and then over the disabled "c" to "d".
    EXPECT_EQ(view->focusedOption(), "d") << "past the disabled row";
    view->moveFocus(1);
    EXPECT_EQ(view->focusedOption(), "d") << "only disabled rows below: unchanged";
    view->moveFocus(-1);
    EXPECT_EQ(view->focusedOption(), "b");

    // Opening again forgets the focus. Up then starts at the end, where "e" is disabled, and so
    // lands on "d".
    picker->openPanel();
    picker->panelView()->moveFocus(-1);
    EXPECT_EQ(picker->panelView()->focusedOption(), "d") << "Up starts at the last row";

    // Equal options listed twice are passed one after the other.
    picker->setOptions({"a", "b", "b", "c"});
    picker->rows().isOptionDisabled = nullptr;
    picker->openPanel();
    // Three steps go to "a", the first "b" and the second "b". If the focus were found again by
    // value, it would stay on the first "b" and not get to "c".
    for (int i = 0; i < 3; ++i)
        picker->panelView()->moveFocus(1);
    EXPECT_EQ(picker->panelView()->focusedOption(), "b");
    picker->panelView()->moveFocus(1);
    EXPECT_EQ(picker->panelView()->focusedOption(), "c");

    picker->setOptions({});
    picker->openPanel();
    picker->panelView()->moveFocus(1);
    // With no rows the focus stays an invalid variant.
    EXPECT_FALSE(picker->panelView()->focusedOption().isValid());
}

TEST_F(GenericPicker, ReturnChoosesTheFocusedOrOnlyRow)
{
    VelmoPicker* picker = makePicker({"alpha", "beta", "gamma"}, "alpha", true);
    picker->rows().isOptionDisabled = [](const QVariant& option) { return option == "gamma"; };
    picker->openPanel();
    picker->panelView()->setSearchQuery("bet");
    // No row has the focus, but one row is left by the search, and that one is chosen.
    picker->panelView()->selectFocused();
    EXPECT_EQ(picker->selection(), "beta");
    settle();
    EXPECT_FALSE(picker->isOpen());

    picker->openPanel();
    picker->panelView()->setSearchQuery("gam");
    picker->panelView()->selectFocused();
    settle();
    EXPECT_EQ(picker->selection(), "beta") << "a disabled single row only closes";
    EXPECT_FALSE(picker->isOpen());

    picker->openPanel();
    // All three options contain an "a", so there is no single row to fall back on.
    picker->panelView()->setSearchQuery("a");
    picker->panelView()->selectFocused();
    settle();
    EXPECT_EQ(picker->selection(), "beta") << "several rows and no focus: no choice";
}

TEST_F(GenericPicker, ButtonAndPanelAreAComboBoxAndAListOfNamedRows)
{
    VelmoPicker* picker = makePicker({"en", "fr", "de"}, "en", true);
    picker->setAccessibleName(QStringLiteral("Language"));
    // The label is for display and for the accessible names; the selection keeps the option
    // itself, "fr" and not "FR".
    picker->setLabelText([](const QVariant& option) { return option.toString().toUpper(); });
    picker->rows().isOptionDisabled = [](const QVariant& option) { return option == "de"; };
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(picker);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->role(), QAccessible::ComboBox);
    EXPECT_EQ(button->text(QAccessible::Name), QStringLiteral("Language"));
    EXPECT_EQ(button->text(QAccessible::Value), QStringLiteral("EN"));
    EXPECT_TRUE(button->state().focusable);
    // The options exist while the panel is closed and choose directly.
    ASSERT_EQ(button->childCount(), 3);
    EXPECT_TRUE(button->child(0)->state().selected);
    EXPECT_EQ(button->child(1)->text(QAccessible::Name), QStringLiteral("FR"));
    // Pressing goes through the same check as a click on a row, even with the panel closed.
    button->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(picker->selection(), "en") << "a disabled option cannot be chosen";
    button->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(picker->selection(), "fr");

    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(picker->isOpen());
    EXPECT_TRUE(button->state().expanded);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(picker->panelView());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    ASSERT_EQ(list->childCount(), 4) << "the search field, then the rows";
    EXPECT_EQ(list->child(0)->object(), picker->panelView()->searchField());
    // Child 0 is the search field, so the rows are one place further on than in the button: "en"
    // is 1, "fr" is 2 and "de" is 3.
    QAccessibleInterface* fr = list->child(2);
    EXPECT_EQ(fr->role(), QAccessible::ListItem);
    EXPECT_EQ(fr->text(QAccessible::Name), QStringLiteral("FR"));
    EXPECT_TRUE(fr->state().selected);
    EXPECT_TRUE(list->child(3)->state().disabled);
    list->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(picker->selection(), "en");
    settle();
    EXPECT_FALSE(picker->isOpen());
}

TEST_F(GenericPicker, SpaceOrReturnOpensTheFocusedButton)
{
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        SCOPED_TRACE(key);
        // A new picker for each key, deleted at the end of the round, so that the second key does
        // not meet one already used.
        VelmoPicker* picker = makePicker({"a", "b"}, "a");
        QTest::keyClick(picker, key);
        EXPECT_TRUE(picker->isOpen());
        picker->closePanel();
        delete picker;
    }
}

TEST_F(GenericPicker, KeysReachAPanelWithoutSearchWhileAnotherWindowHasTheFocus)
{
    VelmoPicker* picker = makePicker({"one", "two", "three"}, "one");
    CountingWidget other;
    other.setGeometry(600, 300, 200, 100);
    other.show();
    // Activation is asynchronous. From Qt 6.5 on the test waits for it; with earlier versions it
    // sets the active window directly.
    other.activateWindow();
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
#else
    QApplication::setActiveWindow(&other);
#endif
    picker->openPanel();
    Panel* panel = picker->panel();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    // The panel cannot become the focus window, so the picker has to take the keys on their way to
    // the window that has it.
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_NE(QApplication::activeWindow(), panel);

    QTest::keyClick(other.windowHandle(), Qt::Key_Down);
    settle();
    EXPECT_EQ(other.keys, 0) << "taken from the focused window";
    // "one" is selected and listed, so Down starts from it and goes to "two".
    EXPECT_EQ(picker->panelView()->focusedOption(), "two");
    QTest::keyClick(other.windowHandle(), Qt::Key_Return);
    settle();
    // The second pass lets the close that follows the choice run to its end.
    settle();
    EXPECT_EQ(picker->selection(), "two");
    EXPECT_FALSE(picker->isOpen());
    QTest::keyClick(other.windowHandle(), Qt::Key_Down);
    EXPECT_EQ(other.keys, 1) << "after the panel went, keys are the window's again";
}

TEST_F(GenericPicker, EscapeClosesWithTheExitAnimation)
{
    VelmoPicker* picker = makePicker({"one", "two"}, "one");
    picker->openPanel();
    // A guarded pointer, because closing may delete the panel.
    QPointer<Panel> panel = picker->panel();
    QTest::keyClick(owner.windowHandle(), Qt::Key_Escape);
    settle();
    ASSERT_TRUE(panel);
    // The panel is still there while it fades; the end comes from the fixture's scheduler and not
    // from real time.
    EXPECT_TRUE(panel->isClosing());
    scheduler.advance(0.2);
    // After 0.2 seconds the panel may be deleted or merely closed, and both are accepted.
    EXPECT_TRUE(!panel || panel->isClosed());
}

TEST_F(GenericPicker, NoOwnerWindowKeepsTheNextPressFresh)
{
    // With no visible owner and no active window there is nothing to attach the panel to, so it is
    // created and numbered but not shown.
    owner.hide();
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    QApplication::setActiveWindow(nullptr);
#endif
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    VelmoPicker* picker = makePicker({"one"}, "one");
    picker->openPanel();
    ASSERT_TRUE(picker->panel());
    EXPECT_FALSE(picker->panel()->isVisible());
    EXPECT_EQ(picker->panel()->objectName(), "VelmoPickerPanel-recordingRetention-1");
    // On an open panel a press could be read as a wish to close it. A panel nobody can see must
    // not use up that press.
    picker->trigger().handlePress();
    EXPECT_EQ(picker->panelGeneration(), 2) << "the hidden panel is replaced";
}

TEST(PickerRowTag, LettersAreCutOutOfThePlate)
{
    const QString label = QStringLiteral("RECOMMENDED");
    // Enlarged so that the strokes have enough fully covered pixels to check.
    const qreal scale = 4;
    for (const bool hovering : {false, true}) {
        const QImage tag = PickerRowTag::image(label, hovering, ColorScheme::dark, scale);
        // Draws the same label in the same font and place as the tag, to serve as a mask of where
        // the letters are.
        QImage letters(tag.size(), QImage::Format_ARGB32_Premultiplied);
        letters.setDevicePixelRatio(scale);
        letters.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixels of the image are read.
            QPainter painter(&letters);
            painter.setFont(PickerRowTag::font());
            painter.setPen(Qt::black);
            painter.drawText(QRectF(QPointF(), PickerRowTag::sizeFor(label)), Qt::AlignCenter, label);
        }
        int inside = 0;
        for (int y = 0; y < tag.height(); ++y) {
            for (int x = 0; x < tag.width(); ++x) {
                // Pixels at the edge of a letter are only partly covered, so the plate may show
                // through there; they are left out.
                if (qAlpha(letters.pixel(x, y)) == 255) {
                    ++inside;
                    ASSERT_EQ(qAlpha(tag.pixel(x, y)), 0) << x << "," << y;
                }
            }
        }
        // Without this, a label that drew nothing would pass the loop unnoticed.
        EXPECT_GT(inside, 50);
        // Between letters the plate shows in its colour.
        const QColor plate = PickerRowTag::color(hovering, ColorScheme::dark);
        // Two logical pixels from the left edge at half height, which is in the margin before the
        // first letter. The tolerance of 2 allows for rounding of the alpha value.
        EXPECT_NEAR(qAlpha(tag.pixel(2 * int(scale), tag.height() / 2)), plate.alpha(), 2);
    }
    EXPECT_EQ(PickerRowTag::color(false, ColorScheme::light), QColor::fromRgbF(0, 0, 0, 0.25f));
}

} // namespace
} // namespace velm::test
