#pragma once

#include <QObject>

#include <optional>

namespace velm {

/// The laptop lid switch as the system reports it. Main thread only.
class LidSwitch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// The last state read; none before the first answer or without a switch service.
    virtual std::optional<bool> isLidClosed() const = 0;
    /// Reads the switch again; `changed` follows when the answer differs.
    virtual void refresh() = 0;

signals:
    void changed();
};

} // namespace velm
