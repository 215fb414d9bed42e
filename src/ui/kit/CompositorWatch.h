#pragma once

#include <QObject>

namespace velm {

/// Where the answer to "does a compositing manager run?" comes from: the X
/// server, a window system that always composes, or a test. Main thread only.
class CompositorWatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool isComposited() const = 0;

signals:
    /// The answer may have changed; read isComposited() again.
    void changed();
};

} // namespace velm
