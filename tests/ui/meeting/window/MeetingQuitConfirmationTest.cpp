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

} // namespace
} // namespace velm
