#pragma once

#include "shell/StatusMenuItem.h"

#include <QObject>

namespace velm {

/// The tray item as the status item manager drives it: an image, a menu
/// and clicks. The Qt view is QtStatusTrayView; tests use a recording one.
/// Main thread only.
class StatusTrayView : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// Shows the named image (IconLoading, IconReady, IconReady1..5,
    /// IconRecording, IconWorking, IconComplete, IconWarning); an unknown
    /// name shows none.
    virtual void setImage(const QString& assetName) = 0;
    virtual void setMenu(const QList<StatusMenuItem>& items) = 0;
    /// Opens the menu at the tray item, with the item of `activeIdentifier` selected.
    virtual void popUpMenu(const QString& activeIdentifier = {}) = 0;
    virtual void closeMenu() = 0;
    /// Whether the desktop shows tray items at all (a status notifier host
    /// or a system tray); without one the item is invisible.
    virtual bool isHostAvailable() const { return true; }

signals:
    /// A click on the item: primary (left) or not, and whether Control was held.
    void clicked(bool primaryButton, bool controlHeld);
    void itemTriggered(const velm::StatusMenuItem& item);
};

} // namespace velm
