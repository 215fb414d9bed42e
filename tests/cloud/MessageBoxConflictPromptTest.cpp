/*
 * Puts two questions to the prompt and answers them through the real message box on screen. The
 * test looks for the visible box among the application's top-level widgets, clicks a button by its
 * label and waits until the optional belonging to that question holds a value. The second box is
 * looked for only after the first answer is in.
 */
#include "cloud/MessageBoxConflictPrompt.h"
#include "support/EventLoop.h"
#include "support/TaskOutcome.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace velm;
using namespace velm::test;

namespace {

QMessageBox* openBox()
{
    QMessageBox* found = nullptr;
    // If the wait gives up, the result is still null, so callers must check the pointer before
    // using it.
    waitUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                found = box;
        return found != nullptr;
    });
    return found;
}

/// Arguments, not lambda captures: the coroutine outlives the statement.
QCoro::Task<void> ask(MessageBoxConflictPrompt& prompt, QString path, std::optional<bool>* answer)
{
    *answer = co_await prompt.askKeepLocalVersion(path);
}

void click(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* button : box->buttons())
        if (button->text() == text)
            button->click();
}

} // namespace

TEST(MessageBoxConflictPromptTest, AsksWithTheFileNameAndAnswersOneAfterAnother)
{
    MessageBoxConflictPrompt prompt;
    std::optional<bool> first;
    std::optional<bool> second;
    // Neither task is awaited here, so both optionals have to stay alive until their answers are
    // written.
    ask(prompt, QStringLiteral("modes/a.json"), &first);
    ask(prompt, QStringLiteral("modes/b.json"), &second);

    QMessageBox* box = openBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("Updated File Detected"));
    EXPECT_TRUE(
        box->informativeText().startsWith(QStringLiteral("You\u2019ve made changes to \"modes/a.json\" since")));
    ASSERT_EQ(box->buttons().size(), 2);
    click(box, QStringLiteral("Keep My Version"));
    ASSERT_TRUE(waitUntil([&] { return first.has_value(); }));
    EXPECT_TRUE(*first);
    // This tests for a value, not for the answer: an empty optional means the second question is
    // still open.
    EXPECT_FALSE(second);

    // The box just answered could be found again, so only a box that names the second file ends
    // the wait.
    box = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        box = openBox();
        return box && box->informativeText().contains(QStringLiteral("modes/b.json"));
    }));
    click(box, QStringLiteral("Use Backup Version"));
    ASSERT_TRUE(waitUntil([&] { return second.has_value(); }));
    EXPECT_FALSE(*second);
}
