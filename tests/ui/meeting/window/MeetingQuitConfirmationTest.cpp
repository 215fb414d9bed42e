// The question a Quit asks while a meeting records: only the user's "End
// recording and quit" ends it; Cancel and Escape leave the meeting running.
#include "ui/meeting/window/MeetingQuitConfirmation.h"

#include "support/EventLoop.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace velm {
namespace {

QAbstractButton* buttonNamed(QMessageBox& box, const QString& text)
{
    for (QAbstractButton* button : box.buttons()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

TEST(MeetingQuitConfirmationTest, OnlyEndingTheRecordingQuits)
{
    struct Case {
        const char* name;
        QString button; ///< Empty: Escape.
        int quits;
    };
    const std::vector<Case> cases{{"end", QStringLiteral("End recording and quit"), 1},
                                  {"cancel", QStringLiteral("Cancel"), 0},
                                  {"escape", QString(), 0}};
    for (const Case& c : cases) {
        QWidget window;
        window.resize(400, 300);
        window.show();
        MeetingQuitConfirmation confirmation;
        int quits = 0;
        confirmation.ask(&window, [&] { ++quits; });
        ASSERT_TRUE(confirmation.isAsking()) << c.name;
        QMessageBox* box = confirmation.box();
        EXPECT_EQ(box->text(), QStringLiteral("End the recording?")) << c.name;
        // The safe answer is the default: a Return typed as it comes up keeps recording.
        ASSERT_NE(box->defaultButton(), nullptr) << c.name;
        EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Cancel")) << c.name;
        EXPECT_EQ(box->escapeButton(), box->defaultButton()) << c.name;
        // Asked again (a second Quit), the same question stays.
        confirmation.ask(&window, [&] { quits += 10; });
        EXPECT_EQ(confirmation.box(), box) << c.name;
        if (c.button.isEmpty()) {
            box->reject();
        } else {
            QAbstractButton* button = buttonNamed(*box, c.button);
            ASSERT_NE(button, nullptr) << c.name;
            button->click();
        }
        EXPECT_TRUE(test::waitUntil([&] { return !confirmation.isAsking(); }, 5000)) << c.name;
        EXPECT_EQ(quits, c.quits) << c.name;
    }
}

// While the disk refuses a meeting's writes, the question says what a quit
// loses and where a copy of it is kept, if one is; cancelling is the default.
TEST(MeetingQuitConfirmationTest, HeldWritesAreNamedAndOnlyQuitAnywayQuits)
{
    const QString copy = QStringLiteral("/run/user/1000/held-meetings/1714554000");
    for (const std::optional<QString>& copiedTo : {std::optional<QString>(), std::optional<QString>(copy)}) {
        QWidget window;
        window.resize(400, 300);
        window.show();
        MeetingQuitConfirmation confirmation;
        int quits = 0;
        confirmation.ask(
            &window, [&] { ++quits; }, MeetingQuitConfirmation::Question::heldWrites, copiedTo);
        QMessageBox* box = confirmation.box();
        ASSERT_NE(box, nullptr);
        const QString said = box->text() + QLatin1Char(' ') + box->informativeText();
        EXPECT_TRUE(said.contains(QStringLiteral("disk is full"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("loses"))) << said.toStdString();
        EXPECT_EQ(said.contains(copy), copiedTo.has_value()) << said.toStdString();
        ASSERT_NE(box->defaultButton(), nullptr);
        EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Cancel"));
        QAbstractButton* quit = buttonNamed(*box, QStringLiteral("Quit anyway"));
        ASSERT_NE(quit, nullptr);
        quit->click();
        EXPECT_TRUE(test::waitUntil([&] { return !confirmation.isAsking(); }, 5000));
        EXPECT_EQ(quits, 1);
    }
}

} // namespace
} // namespace velm
