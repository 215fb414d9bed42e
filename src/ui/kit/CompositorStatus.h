#pragma once

#include "platform/WindowCompositing.h"

#include <QObject>

#include <memory>

namespace velm {

class CompositorWatch;

/// Whether a compositing manager draws translucent windows on this screen,
/// the one answer every translucent window follows. Without one a window's
/// see-through pixels show black, so such windows draw opaque and cut their
/// shape instead; `compositedChanged` lets them switch while shown.
/// Main thread only.
class CompositorStatus final : public QObject, public WindowCompositing {
    Q_OBJECT
    Q_PROPERTY(bool composited READ isComposited NOTIFY compositedChanged)
public:
    explicit CompositorStatus(std::unique_ptr<CompositorWatch> watch, QObject* parent = nullptr);
    ~CompositorStatus() override;

    bool isComposited() const override { return m_composited; }

    /// The watch for this window system, chosen once: the X server's manager
    /// selection under X11; elsewhere (Wayland) the window system always
    /// composes.
    static std::unique_ptr<CompositorWatch> platformWatch();

    /// The application's status, made on first use with platformWatch(),
    /// unless one was installed.
    static CompositorStatus& shared();
    /// Installs `status` as shared() (null: back to the platform's); the
    /// caller keeps it alive while installed. For tests and the gallery.
    static void setShared(CompositorStatus* status);

signals:
    void compositedChanged(bool composited);

private:
    void refresh();

    std::unique_ptr<CompositorWatch> m_watch;
    bool m_composited;
};

} // namespace velm
