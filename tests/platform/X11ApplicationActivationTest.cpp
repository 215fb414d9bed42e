/*
 * Opens two windows in turn, asks for the first one back by its native id, and checks that the
 * window becomes active with the keyboard focus in the field that had it before. Window changes
 * arrive through the event loop, so each expected state is waited for. A second test covers
 * requests that must return false.
 */
#include "platform/linux/X11ApplicationActivation.h"
#include "support/EventLoop.h"

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace velm {
namespace {

// A window with a text field, standing in for the application the user was in.
struct FieldWindow {
    QWidget window;
    // Both fields are children of window, which deletes them, so window has to be declared first.
    // The second field gives a misplaced focus somewhere to land.
    QLineEdit* field = new QLineEdit(&window);
    QLineEdit* other = new QLineEdit(&window);
    explicit FieldWindow(const QString& title)
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(other);
        layout->addWidget(field);
        window.setWindowTitle(title);
        window.resize(300, 120);
    }
    void showActive()
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(test::waitUntil([&] { return window.isActiveWindow(); }, 5000));
    }
};

TEST(X11ApplicationActivation, TheEarlierWindowIsActiveAgainWithItsFieldFocused)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X11 display with a window manager";
    FieldWindow editor("editor");
    editor.showActive();
    editor.field->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return editor.field->hasFocus(); }));
    FieldWindow reply("reply");
    reply.showActive();
    // Proves the second window really took over; otherwise the final checks could pass without
    // activate doing anything.
    ASSERT_FALSE(editor.window.isActiveWindow());

    X11ApplicationActivation activation;
    RunningApplication application;
    application.windowIdentifier = editor.window.winId();
    application.localizedName = "editor";
    ASSERT_TRUE(activation.activate(application));
    EXPECT_TRUE(test::waitUntil([&] { return editor.window.isActiveWindow(); }, 5000));
    EXPECT_TRUE(test::waitUntil([&] { return editor.field->hasFocus(); }, 5000));
}

TEST(X11ApplicationActivation, NothingToActivateIsASkip)
{
    // Two separate refusals: a window id with a display name that should not open, then the
    // default display with an application left unfilled.
    X11ApplicationActivation activation(QStringLiteral(":999"));
    RunningApplication application;
    application.windowIdentifier = 42;
    EXPECT_FALSE(activation.activate(application));
    X11ApplicationActivation withoutWindow;
    EXPECT_FALSE(withoutWindow.activate(RunningApplication{}));
}

} // namespace
} // namespace velm
