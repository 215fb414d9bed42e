#pragma once

#include "ui/kit/DelayScheduler.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velm {

/// The small dark capsule beside the pill that explains a button or a state
/// change: its kind, texts and the one pending timer of a deferred or faded
/// hide. Main thread only.
class PillHint : public QObject {
    Q_OBJECT
public:
    enum class Kind { mode, modeSelected, startRecord, stopRecord, expand, cancelRecord };
    struct Labels {
        QString changeModeKeys;
        QString toggleRecordingKeys;
        QString activeModeName;
        QString activeModeIcon;
    };

    /// `blocked` tells whether ordinary hints are held back (the aux panel
    /// is open or the pill is pressed).
    PillHint(DelayScheduler& scheduler, std::function<bool()> blocked, QObject* parent = nullptr);
    ~PillHint() override;

    bool isShown() const { return m_shown; }
    /// Drives the capsule's motion: true while it is (coming) in.
    bool isShownAnimated() const { return m_shownAnimated; }
    QString text() const { return m_text; }
    QString keybind() const { return m_keybind; }
    QString icon() const { return m_icon; }
    std::optional<Kind> activeKind() const { return m_kind; }

    void show(Kind kind, const Labels& labels);
    /// Clears now when `seconds` is 0 or less, else after that delay.
    void hide(double seconds);
    /// Animates out over `seconds`, then clears.
    void fadeOut(double seconds);

signals:
    void changed();

private:
    void clear();
    void cancelTimer();

    DelayScheduler& m_scheduler;
    std::function<bool()> m_blocked;
    bool m_shown = false;
    bool m_shownAnimated = false;
    QString m_text;
    QString m_keybind;
    QString m_icon;
    std::optional<Kind> m_kind;
    std::shared_ptr<DelayScheduler::Handle> m_timer;
};

} // namespace velm
