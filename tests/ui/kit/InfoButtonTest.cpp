/*
 * Checks a help button whose click opens or closes a popover with its text and, if given, an
 * action link. It also checks what assistive technology is told: a short text is the button's
 * name, while a long one becomes the description behind a brief name. That name is "Help",
 * extended by the label before the button in its row or by a subject set on it.
 */
#include "ui/kit/InfoButton.h"

#include <QAccessible>

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace velm;

TEST(InfoButton, ClickOpensAndClickAgainCloses)
{
    QWidget window;
    auto* info = new InfoButton("Offline models run on this computer.", 300, std::nullopt, &window);
    window.show();
    info->click();
    ASSERT_TRUE(info->isInfoDisplayed());
    EXPECT_EQ(info->popover()->width(), 300);
    EXPECT_FALSE(info->popover()->findChild<QPushButton*>()) << "no action: text only";
    info->click();
    EXPECT_FALSE(info->isInfoDisplayed());
}

TEST(InfoButton, ActionRowClosesFirstThenRuns)
{
    QWidget window;
    // Starts as true so that the test also fails if the action never runs.
    bool displayedDuringAction = true;
    // Declared before the button is made because the action captures it by reference; it is read
    // when the link is clicked, by which time it is set.
    InfoButton* info = nullptr;
    info = new InfoButton(
        "Speaker labels need a model.", std::nullopt,
        InfoButtonAction{"Open model library", [&] { displayedDuringAction = info->isInfoDisplayed(); }}, &window);
    window.show();
    info->click();
    auto* link = info->popover()->findChild<QPushButton*>();
    ASSERT_TRUE(link);
    EXPECT_EQ(link->text(), "Open model library");
    link->click();
    // The action saw the popover already closed, so an action that opens another window does not
    // leave it behind.
    EXPECT_FALSE(displayedDuringAction);
    EXPECT_FALSE(info->isInfoDisplayed());
}

TEST(InfoButton, QuestionMarkKindIsAlways300Wide)
{
    QWidget window;
    auto* help = InfoButton::questionMark("Short.", &window);
    window.show();
    // The text is a single word, so the 300 checked below is a fixed width and not one fitted to
    // the content.
    help->click();
    ASSERT_TRUE(help->isInfoDisplayed());
    EXPECT_EQ(help->popover()->width(), 300);
}

// A screen reader hears a short name at each stop: a help paragraph is the
// description, a short help text the name.
TEST(InfoButton, AParagraphIsTheDescriptionAfterAShortName)
{
    QWidget window;
    const QString paragraph = QStringLiteral(
        "Sets microphone input volume to max when starting a recording. Only applies to the built-in microphone.");
    auto* wordy = new InfoButton(paragraph, 300, std::nullopt, &window);
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(wordy);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Help"));
    EXPECT_EQ(node->text(QAccessible::Description), paragraph);
    auto* brief = new InfoButton(QStringLiteral("What this does"), 300, std::nullopt, &window);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(brief)->text(QAccessible::Name), QStringLiteral("What this does"));
}

// In a row, the button is named by what it belongs to: the label before it
// in its line, or the subject its owner gives; its text describes it.
TEST(InfoButton, InARowItIsNamedByTheLabelItBelongsTo)
{
    const QString paragraph = QStringLiteral("The keys that start and stop a dictation. Hold them or press them once.");
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* first = new QHBoxLayout;
    // Sits in a different line from the button tested below, so it must not be picked as that
    // button's name.
    first->addWidget(new QLabel(QStringLiteral("Microphone"), &window));
    column->addLayout(first);
    auto* second = new QHBoxLayout;
    // The markup must not reach the name: "<b>Dictation</b> shortcut" is expected as "Help:
    // Dictation shortcut".
    second->addWidget(new QLabel(QStringLiteral("<b>Dictation</b> shortcut"), &window));
    auto* beside = new InfoButton(paragraph, 300, std::nullopt, &window);
    second->addWidget(beside);
    column->addLayout(second);
    // Alone in its line, it has nothing to be named by.
    auto* alone = new InfoButton(QStringLiteral("What this does"), 300, std::nullopt, &window);
    column->addWidget(alone);
    auto* given = new InfoButton(paragraph, 300, std::nullopt, &window);
    // This button has no label in its line either, but the subject given here supplies one. Its
    // long text would otherwise leave it with the bare "Help".
    given->setSubject(QStringLiteral("Push to talk"));
    column->addWidget(given);
    window.show();
    // Lets the events posted by showing the window and laying out its rows be handled before the
    // names are read.
    QApplication::processEvents();
    const auto name = [](QWidget* widget) { return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name); };
    EXPECT_EQ(name(beside), QStringLiteral("Help: Dictation shortcut"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(beside)->text(QAccessible::Description), paragraph);
    EXPECT_EQ(name(alone), QStringLiteral("What this does"));
    EXPECT_EQ(name(given), QStringLiteral("Help: Push to talk"));
}
