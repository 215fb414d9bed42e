#pragma once

#include "platform/ActiveWindow.h"
#include "platform/FrontmostApplication.h"

#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QSet>

#include <memory>

namespace velm {

class AtspiConnection;
struct AtspiObjectReference;

/// The frontmost application where no window list is available (Wayland):
/// the accessible application one of whose windows is in the active state,
/// on the AT-SPI bus. Its process names the executable; the executable's
/// name stands in for the window class. A lookup is bounded by one budget
/// for all its calls, and an application that does not answer is left out of
/// lookups for a while, until it answers a call sent to it in the meantime.
/// Main thread only.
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
    bool isPaused(const QString& busName);
    void noteAnswer(const QString& busName, const QDBusMessage& reply);
    /// Asks a left-out application again without waiting; an answer takes
    /// it back into lookups.
    void probe(const AtspiObjectReference& application);

    std::shared_ptr<AtspiConnection> m_connection;
    std::function<void()> m_handler;
    bool m_listening = false;
    /// Applications that let a call run out, until when they are left out.
    QHash<QString, QDeadlineTimer> m_hungUntil;
    /// Left-out applications with a probe on its way.
    QSet<QString> m_probing;
};

} // namespace velm
