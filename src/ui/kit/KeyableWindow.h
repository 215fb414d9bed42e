#pragma once

#include <QWidget>

namespace velm {

/// A top-level window that always takes the keyboard focus when activated,
/// also without a title bar.
class KeyableWindow : public QWidget {
    Q_OBJECT
public:
    explicit KeyableWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Window);
};

} // namespace velm
