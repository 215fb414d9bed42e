#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace velm::test {

/// Makes `window` the active window, as a click on it would, and returns
/// whether it became so. Newer Qt has no direct setter any more: the window
/// asks the window manager and the test waits for the activation it grants.
inline bool activateWindow(QWidget& window, int timeoutMs = 10000)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window, timeoutMs);
#else
    Q_UNUSED(timeoutMs);
    QApplication::setActiveWindow(&window);
    return QApplication::activeWindow() == window.window();
#endif
}

} // namespace velm::test
