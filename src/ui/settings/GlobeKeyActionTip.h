#pragma once

#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QLabel;
class QPushButton;

namespace velm {

class GlobeKeyActions;
class ShortcutManager;

/// A warning row shown only when a global shortcut uses the Fn key and the
/// desktop also runs an action of its own on that key, which can take the
/// focus and stop the dictated text from landing. Its button asks the
/// desktop to do nothing on the key, or opens its keyboard settings.
/// Decides again whenever the shortcuts change and when the application
/// becomes active. Main thread only.
class GlobeKeyActionTip : public WidgetBase {
    Q_OBJECT
public:
    /// The virtual key code of Fn.
    static constexpr int kFnKeyCode = 63;

    GlobeKeyActionTip(ShortcutManager& shortcuts, GlobeKeyActions& globeKey, QWidget* parent = nullptr);

    /// Whether the row should be up now (reads the desktop only when a shortcut uses Fn).
    bool shouldShow() const;
    QPushButton* button() const { return m_button; }
    QLabel* text() const { return m_text; }

public slots:
    /// Decides again whether the row shows.
    void recheck();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setKeyToDoNothing();

    ShortcutManager& m_shortcuts;
    GlobeKeyActions& m_globeKey;
    QLabel* m_text;
    QPushButton* m_button;
};

} // namespace velm
