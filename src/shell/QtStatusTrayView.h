#pragma once

#include "shell/StatusTrayView.h"

#include <memory>

class QAction;
class QIcon;
class QMenu;
class QSystemTrayIcon;

namespace velm {

/// QSystemTrayIcon with a QMenu: a StatusNotifierItem where the desktop
/// hosts one, an XEmbed icon elsewhere.
class QtStatusTrayView final : public StatusTrayView {
    Q_OBJECT
public:
    explicit QtStatusTrayView(QObject* parent = nullptr);
    ~QtStatusTrayView() override;

    void setImage(const QString& assetName) override;
    void setMenu(const QList<StatusMenuItem>& items) override;
    void popUpMenu(const QString& activeIdentifier = {}) override;
    void closeMenu() override;
    bool isHostAvailable() const override;

    QMenu* menu() const { return m_menu.get(); }
    /// The drawn image of an asset name; null for an unknown name.
    static QIcon drawnIcon(const QString& assetName);

private:
    void fill(QMenu* menu, const QList<StatusMenuItem>& items);

    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_tray;
};

} // namespace velm
