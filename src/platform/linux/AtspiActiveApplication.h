#pragma once

#include "platform/ActiveWindow.h"
#include "platform/FrontmostApplication.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDeadlineTimer>
#include <QHash>
#include <QObject>

#include <memory>

namespace velm {

class AtspiConnection;
struct AtspiObjectReference;

/// The frontmost application where no window list is available (Wayland):
/// the accessible application one of whose windows is in the active state,
/// on the AT-SPI bus. Its process names the executable; the executable's
/// name stands in for the window class. A lookup is bounded by one budget
/// for all its calls, and an application that does not answer is left out of
/// lookups for a while, until it answers a call sent to it as soon as it was
/// left out. Main thread only.
class AtspiActiveApplication final : public QObject, public FrontmostApplicationSource, public ActiveWindow {
    Q_OBJECT
public:
    /// `connection` null means the session's accessibility bus, opened on
    /// first use.
    explicit AtspiActiveApplication(std::shared_ptr<AtspiConnection> connection = {}, QObject* parent = nullptr);
    ~AtspiActiveApplication() override;

    std::optional<RunningApplication> frontmostApplication() override;
    void setChangeHandler(std::function<void()> handler) override;
    std::optional<ActiveWindowInfo> activeWindow() override;

private slots:
    void windowEvent(const QDBusMessage& message);

private:
    bool connectBus();
    /// Whether the application is left out of this lookup. One whose probe
    /// has been answered is taken back, whether or not the event loop has
    /// turned since the answer came.
    bool isPaused(const QString& busName);
    /// Whether the application on the bus is this process: asking it over the
    /// bus would wait on our own main thread, which cannot answer meanwhile.
    bool isOwnApplication(AtspiConnection& connection, const QString& busName, const QDeadlineTimer& deadline);
    /// This process as the frontmost application, told by the toolkit.
    static RunningApplication ownApplication();
    void noteAnswer(const QString& busName, const QDBusMessage& reply);
    /// Asks a left-out application again without waiting, unless a probe is
    /// on its way already.
    void probe(const QString& busName);

    std::shared_ptr<AtspiConnection> m_connection;
    std::function<void()> m_handler;
    bool m_listening = false;
    /// Applications that let a call run out, until when they are left out.
    QHash<QString, QDeadlineTimer> m_hungUntil;
    /// The probe sent to each left-out application.
    QHash<QString, QDBusPendingCall> m_probes;
    /// Bus names known to be (or not to be) this process's.
    QHash<QString, bool> m_ownBusNames;
};

} // namespace velm
