#pragma once

#include "platform/DesktopNotifications.h"

#include <QList>

namespace velm {

/// Keeps every notice shown; a test picks a notice's action with `invoke`.
class RecordingDesktopNotifications final : public DesktopNotifications {
public:
    struct Shown {
        DesktopNotice notice;
        std::function<void()> onAction;
    };
    QList<Shown> shown;

    void show(const DesktopNotice& notice, std::function<void()> onAction = {}) override
    {
        shown.append({notice, std::move(onAction)});
    }
    /// Runs the action of notice `index`, as a click on it would; false when it has none.
    bool invoke(qsizetype index)
    {
        if (index >= shown.size() || !shown[index].onAction)
            return false;
        shown[index].onAction();
        return true;
    }
};

} // namespace velm
