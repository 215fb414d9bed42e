#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace velm {

/// Watches key combinations with the Fn key, which neither the X server nor
/// hot keys see. Main thread only; reports arrive on the main thread.
class FnComboTap : public QObject {
    Q_OBJECT
public:
    struct Combo {
        QString name;
        int keyCode;         ///< Virtual key code.
        int carbonModifiers; ///< Without the Fn bit.
    };
    using QObject::QObject;

    /// False when the keyboard cannot be read (no device or no permission).
    virtual bool start() = 0;
    virtual void stop() = 0;
    /// Replaces the watched combinations; pausing reports a release for each held one.
    virtual void update(const QList<Combo>& combos, bool paused) = 0;
    /// After a wake: reports a release for every combination held.
    virtual void recover() = 0;

signals:
    void comboChanged(const QString& name, bool isDown);
};

} // namespace velm
