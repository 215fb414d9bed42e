#pragma once

#include <QWidget>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// A floating panel (a tool window: above its owner, no task-bar entry) that
/// still takes the keyboard focus when activated, also without a title bar.
class KeyablePanel : public WidgetBase {
    Q_OBJECT
public:
    explicit KeyablePanel(QWidget* parent = nullptr, Qt::WindowFlags extraFlags = {});
};

} // namespace velm
