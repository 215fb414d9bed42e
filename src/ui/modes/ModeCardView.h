#pragma once

#include "modes/Mode.h"
#include "modes/ModeUpdate.h"
#include "ui/kit/DelayScheduler.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include "ui/kit/WidgetBase.h"

class QHBoxLayout;
class QMenu;

namespace velm {

class DelayScheduler;
class InstalledAppIconIndex;
class ModeManager;
class ModelManager;
class NotificationCenter;
class SpringAnimation;

/// The card of one mode in the modes list: its icon, display name with the
/// active dot, the applications that activate it, the logos of its models
/// with their download state, a model-update offer and the drag grip. A
/// click selects the mode; the context menu makes it active, duplicates or
/// deletes it (after a confirmation). A changed mode is saved one second
/// after the last change. The list drives the drag. By keys it is a Tab
/// stop with the focus ring that Return and Space open, and the Menu key
/// shows its context menu. Main thread only.
class ModeCardView : public WidgetBase {
    Q_OBJECT
public:
    static constexpr qreal kCornerRadius = 16;
    static constexpr int kNameWidth = 180;
    static constexpr double kSaveDelaySeconds = 1.0;

    /// Asks whether to delete; true: delete.
    using DeleteConfirmation = std::function<bool(QWidget* parent, const QString& title, const QString& message)>;

    struct Dependencies {
        ModeManager& modes;
        NotificationCenter& notifications;
        DelayScheduler& scheduler;
        /// Model logos and download states; null: none shown.
        ModelManager* models = nullptr;
        /// Application icons; null: the activation row shows lettered tiles.
        InstalledAppIconIndex* appIcons = nullptr;
        /// Null: a message box with "Delete" and "Cancel".
        DeleteConfirmation confirmDelete;
    };

    ModeCardView(Dependencies dependencies, Mode mode, QWidget* parent = nullptr);
    ~ModeCardView() override;

    const Mode& mode() const { return m_mode; }
    /// The bound mode changed: shown at once, saved one second after the
    /// last change while the mode is still listed.
    void setMode(const Mode& mode);
    /// Shows the mode as published (no save follows).
    void showMode(const Mode& mode);
    /// The update offered on this card, and whether it is being applied.
    void setUpdate(std::optional<ModeUpdate> update, bool applying);
    const std::optional<ModeUpdate>& offeredUpdate() const { return m_update; }
    /// The key of the card being dragged in the list; empty: no drag.
    void setDraggingKey(const QString& key);

    bool isActive() const;
    bool isDragged() const;
    qreal grabHandleOpacity() const { return m_gripOpacity; }
    /// Shows the grip as when hovered (the gallery and tests).
    void setHoveredForDisplay(bool hovered);
    bool showsDownloadingBadge() const;
    QWidget* badge() const { return m_badge; }
    QRect gripRect() const;

    /// The context menu's actions, in order (none for a meeting mode).
    QList<QAction*> contextMenuActions();
    /// Runs the delete confirmation and deletes on "Delete".
    void confirmAndDelete();
    /// Opens the mode, as a click, Return or Space on the card does.
    void open();
    /// The context menu at `globalPos` (the Menu key's too).
    void showContextMenu(const QPoint& globalPos);

    QSize sizeHint() const override;

signals:
    void selected(const velm::Mode& mode);
    void updateSelected(const velm::ModeUpdate& update);
    /// The pointer moved far enough with the button held: the list starts a drag.
    void dragRequested(const QString& key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuildBadge();
    void refreshProgress();
    void refreshGrip();
    void refreshCursor();
    void refreshAccessibleName();
    void save();

    Dependencies m_deps;
    Mode m_mode;
    std::optional<ModeUpdate> m_update;
    bool m_applying = false;
    QString m_draggingKey;
    bool m_hovered = false;
    bool m_gripHovered = false;
    qreal m_gripOpacity = 0;
    SpringAnimation* m_gripSpring = nullptr;
    QHBoxLayout* m_row = nullptr;
    QWidget* m_activation = nullptr;
    QWidget* m_badge = nullptr;
    QWidget* m_gripSpace = nullptr;
    QPoint m_pressPos;
    bool m_pressed = false;
    bool m_dragStarted = false;
    std::unique_ptr<QMenu> m_menu;
    std::shared_ptr<DelayScheduler::Handle> m_pendingSave;
};

} // namespace velm
