#pragma once

#include <QWidget>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// A top-level window that always takes the keyboard focus when activated,
/// also without a title bar.
class KeyableWindow : public WidgetBase {
    Q_OBJECT
public:
    explicit KeyableWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Window);
};

} // namespace velm
