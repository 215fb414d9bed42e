#pragma once

#include "ui/kit/WindowCoverage.h"

#include <QHash>

struct xcb_connection_t;
class QSocketNotifier;

namespace velm {

/// The X server reports a window's visibility (unobscured, partly or fully
/// obscured) to every client that selects it on that window. This watch
/// selects it on its own connection, so Qt's event handling is untouched,
/// and keeps the last report of each window followed.
class X11CoverageWatch final : public CoverageWatch {
    Q_OBJECT
public:
    explicit X11CoverageWatch(QObject* parent = nullptr);
    ~X11CoverageWatch() override;

    void follow(quintptr id) override;
    void forget(quintptr id) override;
    bool isFullyCovered(quintptr id) const override { return m_covered.value(id, false); }
    bool isConnected() const { return m_connection != nullptr; }

private:
    void drainEvents();
    void disconnectFromServer();

    xcb_connection_t* m_connection = nullptr;
    QSocketNotifier* m_notifier = nullptr;
    QHash<quintptr, bool> m_covered;
};

} // namespace velm
