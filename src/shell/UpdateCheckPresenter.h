#pragma once

#include <QCoroTask>
#include <QObject>

namespace velm {

class UpdaterManager;

/// The update check the user asks for from the tray: tells the outcome in a
/// message box and offers the download page when a newer version exists.
/// Never downloads or runs anything. Main thread only.
class UpdateCheckPresenter : public QObject {
    Q_OBJECT
public:
    explicit UpdateCheckPresenter(UpdaterManager& updater, QObject* parent = nullptr);

    /// Checks and shows the outcome without blocking the event loop. With
    /// `onlyNewer` (the automatic checks) only a newer version is shown.
    QCoro::Task<void> checkForUpdates(bool onlyNewer = false);

private:
    UpdaterManager& m_updater;
};

} // namespace velm
