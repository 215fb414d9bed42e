#pragma once

#include "ui/kit/CompositorWatch.h"

#include <QByteArray>

struct xcb_connection_t;
class QSocketNotifier;

namespace velm {

/// On X11 a compositing manager owns the `_NET_WM_CM_S<n>` selection of the
/// screen it composes (ICCCM manager selection). This watch keeps its own
/// connection to the server (so Qt's event handling is untouched), asks
/// XFixes to report every change of that selection's owner, and reads the
/// owner again on each report. `display` empty: the DISPLAY variable.
class X11CompositorWatch final : public CompositorWatch {
    Q_OBJECT
public:
    explicit X11CompositorWatch(const QByteArray& display = {}, QObject* parent = nullptr);
    ~X11CompositorWatch() override;

    bool isComposited() const override { return m_composited; }
    /// False when the server could not be reached (the answer is then true).
    bool isConnected() const { return m_connection != nullptr; }
    /// The selection watched, `_NET_WM_CM_S` and the screen's number.
    QByteArray selectionName() const { return m_selectionName; }

private:
    void readOwner();
    void drainEvents();
    void disconnectFromServer();

    xcb_connection_t* m_connection = nullptr;
    QSocketNotifier* m_notifier = nullptr;
    QByteArray m_selectionName;
    quint32 m_selection = 0;
    quint8 m_firstXFixesEvent = 0;
    bool m_composited = true;
};

} // namespace velm
