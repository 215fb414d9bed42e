#pragma once

#include <QWidget>

#include "ui/kit/WidgetBase.h"
#include <functional>

namespace velm {

class UserDefaults;

/// Builds the view a window shows. `close` closes that window (the view's
/// own close action). The view is parented by the caller; null leaves an
/// empty placeholder.
using WindowViewFactory = std::function<QWidget*(QWidget* window, std::function<void()> close)>;

/// A decorated top-level window of the application (settings, onboarding,
/// downloads, debugging): content from a factory, a callback when it is
/// closed, maximising refused on request, and a frame remembered under a
/// name. Closing hides it unless told to delete itself. Main thread only.
class NormalWindow : public WidgetBase {
    Q_OBJECT
public:
    /// `flags` adds to Qt::Window (stay-on-top, tool, which buttons).
    NormalWindow(const WindowViewFactory& content, QSize contentSize, Qt::WindowFlags flags = {},
                 QWidget* parent = nullptr);

    /// Runs when the window closes, after willClose.
    std::function<void()> onClose;
    /// Asked before the window is maximised; empty allows it.
    std::function<bool(NormalWindow&)> shouldZoom;

    /// Restores the frame last saved under `name` (when it still lies on a
    /// screen) and saves the frame there whenever it moves or is resized.
    void setFrameAutosaveName(const QString& name, UserDefaults& defaults);
    QString frameAutosaveName() const { return m_autosaveName; }
    static QString frameDefaultsKey(const QString& name);

    /// Centres the window on the screen it is on (the primary one when none).
    void centre();

    /// Another X client destroyed the native window (XDestroyWindow, as
    /// `xdotool windowclose` does): Qt is not told and would keep showing a
    /// window that no longer exists. Forgets it, hidden, so that the next
    /// show makes a new one; does nothing while the native window is there.
    void forgetLostNativeWindow();

signals:
    /// The window is closing (the platform's window-will-close callback).
    void willClose(NormalWindow* window);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void saveFrame();

    QString m_autosaveName;
    UserDefaults* m_defaults = nullptr;
    bool m_restoring = false;
};

/// Asks the X11 window manager to activate `window` as a pager would, which
/// focus-stealing prevention lets through. Does nothing off X11.
void requestActivation(QWidget& window);

} // namespace velm
