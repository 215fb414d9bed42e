// The preset picker: its button, the offered rows, press-and-drag and the
// panel's name after window moves.
#include "ui/modelpickers/VelmoPresetPicker.h"

#include "ui/kit/HoverTooltipController.h"
#include "ui/panel/Panel.h"
#include "ui/pickers/PickerPressDragTrigger.h"
#include "ui/pickers/VelmoPickerPanel.h"
#include "util/NotificationCenter.h"
#include "util/NotificationNames.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>

#include "ComboPickerChecks.h"

#include <gtest/gtest.h>

using namespace velm;

namespace {

struct PresetPickerFixture : ::testing::Test {
    // Declared before the window, so it is still there when the window destroys its picker.
    NotificationCenter notifications;
    QWidget window;
    VelmoPresetPicker* picker = nullptr;
    // Gets one entry for each presetChosen signal, so a test can check which preset was reported
    // and that it was reported once.
    QList<ModeType> chosen;

    // Makes a picker with the given choice and connects its signal to the list above. The pointer
    // is overwritten, so a test that wants a second picker deletes the first.
    void make(std::optional<ModeType> selection, std::optional<QString> customLabel = std::nullopt)
    {
        VelmoPresetPicker::Options options;
        options.id = "VelmoPresetPicker-mode-1-preset";
        options.customLabel = customLabel;
        picker = new VelmoPresetPicker({notifications}, options, selection, &window);
        QObject::connect(picker, &VelmoPresetPicker::presetChosen, [this](ModeType type) { chosen.append(type); });
        picker->move(30, 30);
        // Takes the size the picker asks for, which depends on the selection and label it was
        // built with.
        picker->resize(picker->sizeHint());
        window.resize(400, 500);
        window.show();
    }
};

} // namespace

TEST_F(PresetPickerFixture, TheButtonReadsThePresetThePlaceholderOrTheCustomLabel)
{
    make(std::nullopt);
    EXPECT_EQ(picker->labelText(), "Select a preset");
    EXPECT_EQ(picker->sizeHint().width(), 150);
    picker->setSelection(ModeType::email);
    EXPECT_EQ(picker->labelText(), ModeTypes::displayName(ModeType::email));
    delete picker;
    // The custom label is an option given at construction, so it takes a new picker. It wins over
    // the name of the selected preset.
    make(ModeType::email, QStringLiteral("Customize"));
    EXPECT_EQ(picker->labelText(), "Customize");
}

TEST_F(PresetPickerFixture, ThePanelOffersTheTypesInOrderWithMeetingLeftOut)
{
    EXPECT_EQ(VelmoPresetPicker::offeredPresets(), (QList<ModeType>{ModeType::message, ModeType::voice, ModeType::email,
                                                                    ModeType::note, ModeType::velm, ModeType::custom}));
    // Goes through all the types, including meeting, which is not offered: message alone is
    // recommended.
    for (ModeType type : ModeTypes::allCases())
        EXPECT_EQ(VelmoPresetPicker::isRecommended(type), type == ModeType::message);
    make(std::nullopt);
    picker->openPanel();
    ASSERT_NE(picker->panelView(), nullptr);
    // Nothing has been searched yet, so the filtered rows are the whole offer in its order.
    EXPECT_EQ(picker->panelView()->filteredOptions(), pickerOptions(VelmoPresetPicker::offeredPresets()));
}

TEST_F(PresetPickerFixture, AReleaseOverTheEmailRowChoosesItOnceAndCloses)
{
    make(ModeType::voice);
    // The press itself opens the panel; openPanel is not called in this test.
    picker->trigger().handlePress();
    VelmoPickerPanel* view = picker->panelView();
    ASSERT_NE(view, nullptr);
    // Rows follow the offered order, so the position in that list is also the row number, 2 for
    // email.
    const int emailIndex = int(VelmoPresetPicker::offeredPresets().indexOf(ModeType::email));
    const QPointF email(view->mapToGlobal(view->rowRect(emailIndex).center()));
    picker->trigger().handleDrag(email);
    EXPECT_EQ(picker->dragState().highlightedOption().value<ModeType>(), ModeType::email);
    picker->trigger().handleRelease(email, 60, false);
    EXPECT_EQ(picker->selection(), ModeType::email);
    // The drag over the row only lights it. The release makes the choice, so the signal comes
    // once.
    EXPECT_EQ(chosen, QList<ModeType>{ModeType::email});
    EXPECT_FALSE(picker->isOpen());
}

TEST_F(PresetPickerFixture, ARowClickChoosesAndAHoveredRowShowsItsDescription)
{
    make(std::nullopt);
    picker->openPanel();
    VelmoPickerPanel* view = picker->panelView();
    ASSERT_NE(view, nullptr);
    // Counted from 0 the rows are message, voice, email and note, so row 3 is note.
    const QPointF note = view->rowRect(3).center();
    // A move with no button held is a hover; it lights the row and brings up its description
    // without choosing anything.
    QMouseEvent move(QEvent::MouseMove, note, view->mapToGlobal(note), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    EXPECT_EQ(view->hoveredOption().value<ModeType>(), ModeType::note);
    // The tooltip controller is shared by the whole process, so this checks that some tooltip is
    // active, not which one.
    EXPECT_TRUE(HoverTooltipController::shared().activeId().has_value());

    QMouseEvent press(QEvent::MouseButtonPress, note, view->mapToGlobal(note), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // Qt reports the buttons still held after the event, so the release names the left button but
    // lists none as down.
    QMouseEvent release(QEvent::MouseButtonRelease, note, view->mapToGlobal(note), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    QApplication::sendEvent(view, &release);
    EXPECT_EQ(picker->selection(), ModeType::note);
    EXPECT_EQ(chosen, QList<ModeType>{ModeType::note});
    EXPECT_FALSE(picker->isOpen());
}

TEST_F(PresetPickerFixture, PanelsAreNamedAfterTheWindowMovesSeenWhenTheyOpen)
{
    make(std::nullopt);
    picker->openPanel();
    EXPECT_EQ(picker->panel()->objectName(), "VelmoPresetPicker-mode-1-preset-0");
    Panel* first = picker->panel();
    // Posted while the first panel is open. It keeps its 0, and the next panel is named with 2.
    notifications.post(QString(notifications::windowDidMove));
    notifications.post(QString(notifications::windowDidMove));
    EXPECT_EQ(first->objectName(), "VelmoPresetPicker-mode-1-preset-0");
    picker->openPanel();
    // Opening again makes a new panel instead of renaming the old one. From here on the first
    // pointer is just compared, not followed, as its panel is on the way out.
    EXPECT_NE(picker->panel(), first);
    EXPECT_EQ(picker->panel()->objectName(), "VelmoPresetPicker-mode-1-preset-2");
}

TEST_F(PresetPickerFixture, AMeetingSelectionShowsItsNameWithNoRowSelected)
{
    make(ModeType::meeting);
    EXPECT_EQ(picker->labelText(), ModeTypes::displayName(ModeType::meeting));
    picker->openPanel();
    ASSERT_NE(picker->panelView(), nullptr);
    // The panel still holds meeting as its selection. The offered rows lack it, so none of them
    // can be shown as selected.
    EXPECT_FALSE(picker->panelView()->filteredOptions().contains(picker->panelView()->selection()));
}

TEST_F(PresetPickerFixture, AssistiveTechnologiesSeeAComboBoxOfThePresets)
{
    make(ModeType::email);
    QStringList presets;
    for (ModeType type : VelmoPresetPicker::offeredPresets())
        presets << ModeTypes::displayName(type);
    // No accessible name was set, so the picker goes by its preset's name and the name equals the
    // value. Email is option 2, and choosing option 1 takes voice.
    test::expectComboPicker(picker, {.name = ModeTypes::displayName(ModeType::email),
                                     .value = ModeTypes::displayName(ModeType::email),
                                     .options = presets,
                                     .selected = 2,
                                     .choose = 1,
                                     .valueAfterChoosing = ModeTypes::displayName(ModeType::voice),
                                     .isOpen = [this] { return picker->isOpen(); }});
    // A choice made through accessibility sends the same signal as a click, and sends it once.
    EXPECT_EQ(chosen, QList<ModeType>{ModeType::voice});
}

// A picker removed while its panels close or fade out takes them along: their
// rows report to the drag state the picker owns.
TEST_F(PresetPickerFixture, PanelsStillLeavingGoWithThePicker)
{
    make(std::nullopt);
    picker->openPanel();
    // Guarded pointers turn null when their panel is destroyed, which is how the end of the test
    // can tell.
    const QPointer<Panel> replaced = picker->panel();
    picker->openPanel();
    const QPointer<Panel> fading = picker->panel();
    picker->closePanel();
    // Shows that replacing and closing leave the panels alive for a while, so it is the delete
    // that removes them.
    ASSERT_TRUE(replaced && fading);
    delete picker;
    EXPECT_FALSE(replaced);
    EXPECT_FALSE(fading);
}
