#pragma once

#include "platform/fake/ScriptedGlobalClickMonitor.h"
#include "platform/fake/ScriptedMotionPreference.h"
#include "platform/fake/ScriptedWorkspaceWatcher.h"
#include "ui/kit/ManualScheduler.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/panel/Panel.h"
#include "ui/panel/PanelEnvironment.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace velm::test {

/// A widget that counts the presses and keys that reach it.
class CountingWidget : public QWidget {
public:
    using QWidget::QWidget;
    int presses = 0;
    int keys = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        ++presses;
        event->accept();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        ++keys;
        event->accept();
    }
};

/// An owner window, a manual scheduler and fake desktop watchers.
class PanelFixture : public ::testing::Test {
protected:
    PanelFixture()
    {
        ReducedMotion::shared().setSource(&motion);
        owner.setObjectName(QStringLiteral("OwnerWindow"));
        owner.setGeometry(40, 40, 400, 300);
        button = new CountingWidget(&owner);
        button->setGeometry(20, 20, 100, 30);
        owner.show();
        owner.activateWindow();
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
        EXPECT_TRUE(QTest::qWaitForWindowActive(&owner));
#else
        QApplication::setActiveWindow(&owner);
#endif
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&owner));
    }
    ~PanelFixture() override
    {
        // Panels still playing their exit use this fixture's scheduler: they go with it.
        panel.reset();
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<Panel*>(widget))
                delete widget;
        }
        ReducedMotion::shared().setSource(nullptr);
    }

    /// A panel of 200 × 120 with its top-left corner at (500, 60).
    Panel* showPanel(bool dismissesAnimated = false)
    {
        auto* content = new QWidget;
        content->setFixedSize(200, 120);
        panel.reset(new Panel(std::nullopt, false, content, environment));
        panel->setDismissesAnimated(dismissesAnimated);
        panel->showAt(QPointF(500, 60));
        return panel.get();
    }

    void arm() { scheduler.advance(Panel::kArmingDelay); }

    /// A press through the window (as the window system delivers it) at a
    /// point of `widget`'s window.
    static void press(QWidget* widget, QPoint local, Qt::MouseButton button = Qt::LeftButton)
    {
        QWindow* window = widget->window()->windowHandle();
        const QPoint inWindow = widget->mapTo(widget->window(), local);
        QTest::mousePress(window, button, {}, inWindow);
        QTest::mouseRelease(window, button, {}, inWindow);
    }
    static void key(QWidget* widget, Qt::Key key) { QTest::keyClick(widget->window()->windowHandle(), key); }

    ScriptedMotionPreference motion{true};
    ManualScheduler scheduler;
    ScriptedGlobalClickMonitor clicks;
    ScriptedWorkspaceWatcher workspaces;
    PanelEnvironment environment{scheduler, &clicks, &workspaces};
    CountingWidget owner;
    CountingWidget* button;
    std::unique_ptr<Panel> panel;
};

} // namespace velm::test
