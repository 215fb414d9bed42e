#include "ui/kit/InfoButton.h"

#include <QAccessible>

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
    bool displayedDuringAction = true;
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
    EXPECT_FALSE(displayedDuringAction);
    EXPECT_FALSE(info->isInfoDisplayed());
}

TEST(InfoButton, QuestionMarkKindIsAlways300Wide)
{
    QWidget window;
    auto* help = InfoButton::questionMark("Short.", &window);
    window.show();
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
