#pragma once

#include "ui/kit/CompositorWatch.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>

struct xcb_connection_t;

namespace velm {

/// On X11 a compositing manager owns the `_NET_WM_CM_S<n>` selection of the
/// screen it composes (ICCCM manager selection). This watch asks XFixes, on
/// Qt's own connection, to report every change of that selection's owner,
/// reads the reports as they pass through Qt's event handling (which they
/// leave untouched), and reads the owner again on each. Main thread; with the
/// xcb platform.
class X11CompositorWatch final : public CompositorWatch, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit X11CompositorWatch(QObject* parent = nullptr);
    ~X11CompositorWatch() override;

    bool isComposited() const override { return m_composited; }
    /// False when Qt has no X connection (the answer is then true).
    bool isConnected() const { return m_connection != nullptr; }
    /// The selection watched, `_NET_WM_CM_S` and the screen's number.
    QByteArray selectionName() const { return m_selectionName; }

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void readOwner();

    xcb_connection_t* m_connection = nullptr;
    QByteArray m_selectionName;
    quint32 m_selection = 0;
    quint8 m_firstXFixesEvent = 0;
    bool m_composited = true;
    bool m_readQueued = false;
};

} // namespace velm
