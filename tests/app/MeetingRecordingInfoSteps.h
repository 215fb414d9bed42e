/*
 * Finds the visible meeting toolbar and operates its More menu with simulated mouse clicks, up to
 * the recording information page. The lookup returns null until such a toolbar is on screen, so a
 * caller has to wait for it and check it before passing it on by reference. The second step
 * reports the first thing that went wrong as an AssertionResult, which the caller must put into an
 * EXPECT_TRUE or ASSERT_TRUE for it to count. Menu and page open through the event loop, hence the
 * waits between the clicks.
 */
#pragma once

#include "support/EventLoop.h"
#include "ui/meeting/notes/MeetingTranscriptPanel.h"
#include "ui/meeting/toolbar/MeetingActionsButton.h"
#include "ui/meeting/toolbar/MeetingMenuContent.h"
#include "ui/meeting/toolbar/MeetingToolbar.h"
#include "ui/meeting/toolbar/MeetingToolbarMenu.h"
#include "ui/meeting/transcript/TranscriptView.h"
#include "ui/panel/Panel.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace velm::test {

/// The toolbar of the meeting window on screen, once there is one.
inline MeetingToolbar* shownMeetingToolbar()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        // Searches all descendants of the window, as it may hold hidden toolbars too; one without
        // a visible More button is passed over because it could not be clicked.
        for (MeetingToolbar* found : window->findChildren<MeetingToolbar*>())
            if (found->isVisible() && found->actionsButton() && found->actionsButton()->isVisible())
                return found;
    }
    return nullptr;
}

/// Clicks More, then "Recording info", with the mouse; checks that the
/// window's panel then shows the recording information in place of the
/// transcript, with the meeting's `invited` line.
inline ::testing::AssertionResult choosingRecordingInfoShowsIt(MeetingToolbar& bar, const QString& invited)
{
    QWidget* window = bar.window();
    if (!QTest::qWaitForWindowExposed(window))
        return ::testing::AssertionFailure() << "the meeting window is not exposed";
    auto* panel = window->findChild<MeetingTranscriptPanel*>();
    if (!panel)
        return ::testing::AssertionFailure() << "the window has no transcript panel";
    MeetingActionsButton* more = bar.actionsButton();
    // The click goes to the native window, not to the button, so its point must be in window
    // coordinates. A button of 30 by 20 at (400, 10) has its centre at (14, 9) and is clicked at
    // (414, 19).
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, more->mapTo(window, more->rect().center()));
    MeetingToolbarMenu* menu = bar.actionsMenu();
    // Panel and content are part of the condition because both are dereferenced below.
    if (!waitUntil([&] { return menu->isOpen() && menu->panel() && menu->content(); }))
        return ::testing::AssertionFailure() << "More did not open its menu";
    // Stays at -1 when no label matches. The loop does not stop at a match, so the last of several
    // equal labels would be used.
    int row = -1;
    for (int i = 0; i < menu->content()->rowCount(); ++i) {
        if (menu->content()->entry(i).label == QLatin1String("Recording info"))
            row = i;
    }
    if (row < 0)
        return ::testing::AssertionFailure() << "no Recording info in the More menu";
    // The menu's panel has a window of its own, so the row's centre is mapped to the panel and not
    // to the meeting window.
    const QPoint onRow = menu->content()->mapTo(menu->panel(), menu->content()->rowRect(row).center().toPoint());
    QTest::mouseClick(menu->panel()->windowHandle(), Qt::LeftButton, {}, onRow);
    if (!waitUntil([&] { return panel->infoPage() && panel->infoPage()->isVisible(); }))
        return ::testing::AssertionFailure() << "the item did not open the recording information";
    if (panel->transcriptView().isVisible())
        return ::testing::AssertionFailure() << "the transcript shows beside the recording information";
    const QList<QLabel*> labels = panel->infoPage()->findChildren<QLabel*>();
    // One label with exactly this text is enough. It must be visible relative to the page, so a
    // hidden label does not count.
    const bool named = std::any_of(labels.begin(), labels.end(), [&](QLabel* label) {
        return label->isVisibleTo(panel->infoPage()) && label->text() == invited;
    });
    if (!named)
        return ::testing::AssertionFailure() << "the page does not say \"" << invited.toStdString() << "\"";
    return ::testing::AssertionSuccess();
}

} // namespace velm::test
