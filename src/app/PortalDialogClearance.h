#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace velm {

class KeyOutput;

/// Keeps the application's always-on-top windows off the desktop's dialog
/// that asks whether the program may use the keyboard (GNOME opens it
/// centred, where the recording window and its notice would cover the
/// dialog's switch): while the key output awaits the answer, no window of
/// ours stays above others, and each gets its place back afterwards.
/// Main thread only.
class PortalDialogClearance final : public QObject {
    Q_OBJECT
public:
    /// The caller calls update() whenever the key output's state changes.
    explicit PortalDialogClearance(const KeyOutput& keys, QObject* parent = nullptr);
    ~PortalDialogClearance() override;

    /// Looks at the key output again.
    void update();
    /// The windows lowered now.
    QList<QWidget*> lowered() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void lower(QWidget& window);
    void restoreAll();

    const KeyOutput& m_keys;
    bool m_clearing = false;
    QList<QPointer<QWidget>> m_lowered;
};

} // namespace velm
