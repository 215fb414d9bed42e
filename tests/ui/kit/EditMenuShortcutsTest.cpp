/*
 * Checks that a Control key press is matched against the shortcuts of a menu bar's Edit menu, and
 * that a match both triggers the action and answers true. Presses without Control, shortcuts of
 * other menus and a null bar answer false.
 */
#include "ui/kit/EditMenuShortcuts.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

using namespace velm;

TEST(EditMenuShortcuts, ControlKeysReachTheEditMenu)
{
    QMenuBar bar;
    QMenu* file = bar.addMenu("File");
    file->addAction("Close")->setShortcut(QKeySequence::Close);
    QMenu* edit = bar.addMenu("Edit");
    edit->addAction("Copy")->setShortcut(QKeySequence::Copy);
    // Counts triggers apart from the returned value, so a true answer that ran nothing would still
    // fail.
    int selectAll = 0;
    QAction* all = edit->addAction("Select All");
    all->setShortcut(QKeySequence::SelectAll);
    QObject::connect(all, &QAction::triggered, [&] { ++selectAll; });

    const QKeyEvent ctrlA(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(performEditMenuKeyEquivalent(&bar, ctrlA));
    EXPECT_EQ(selectAll, 1);

    const QKeyEvent plainA(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    EXPECT_FALSE(performEditMenuKeyEquivalent(&bar, plainA)) << "no Control: no menu is asked";
    EXPECT_EQ(selectAll, 1);
    const QKeyEvent ctrlW(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(performEditMenuKeyEquivalent(&bar, ctrlW)) << "only the Edit menu answers";
    EXPECT_FALSE(performEditMenuKeyEquivalent(nullptr, ctrlA));
}

TEST(EditMenuShortcuts, NoMenuWithCopyAnswersFalse)
{
    QMenuBar bar;
    bar.addMenu("View")->addAction("Zoom")->setShortcut(QKeySequence::ZoomIn);
    // Matches the Zoom action's usual shortcut, so the refusal comes from the menu lacking Copy,
    // not from an unknown key.
    const QKeyEvent ctrlPlus(QEvent::KeyPress, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_FALSE(performEditMenuKeyEquivalent(&bar, ctrlPlus));
}
