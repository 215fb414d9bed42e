#pragma once

#include "input/VLKeyboardShortcut.h"

#include <QWidget>

#include <optional>
#include "ui/kit/WidgetBase.h"

class QHBoxLayout;
class QLabel;

namespace velm {

class KeyView;
class ShortcutManager;

/// Which keys trigger one of the user's global shortcuts: a row of key caps
/// and a short caption ("Hold to speak"). It follows the shortcut manager,
/// so new keys show without recreating the hint; a shortcut without keys
/// shows nothing and takes no space (the hint hides itself).
class ShortcutHint : public WidgetBase {
    Q_OBJECT
public:
    static constexpr qreal kKeyHeight = 18;
    static constexpr qreal kKeyRadius = 4;

    /// `manager` must outlive the hint.
    ShortcutHint(VLKeyboardShortcutName shortcut, const QString& label, ShortcutManager& manager,
                 QWidget* parent = nullptr);

    /// The labels of the key caps shown, in order.
    QStringList keyLabels() const { return m_labels; }
    QList<KeyView*> keyViews() const { return m_keys; }
    QLabel* caption() const { return m_caption; }

    /// Showing a hint without keys keeps it hidden until keys arrive.
    void setVisible(bool visible) override;

private:
    void refresh();

    VLKeyboardShortcutName m_shortcut;
    ShortcutManager& m_manager;
    QHBoxLayout* m_keyRow;
    QLabel* m_caption;
    QStringList m_labels;
    QList<KeyView*> m_keys;
    /// What the owner last asked for; none means "with the parent".
    std::optional<bool> m_requestedVisible;
};

} // namespace velm
