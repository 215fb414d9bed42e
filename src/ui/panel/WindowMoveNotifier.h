#pragma once

#include <QObject>

namespace velm {

class NotificationCenter;

/// Posts "windowDidMove" whenever one of the application's windows moves,
/// through one application-wide filter on move events, so that the views
/// that place floating panels next to their controls (and the readers of
/// global frames) can follow. Floating panels and tooltips moving do not
/// count. Install once; main thread only.
class WindowMoveNotifier : public QObject {
    Q_OBJECT
public:
    explicit WindowMoveNotifier(NotificationCenter& center, QObject* parent = nullptr);
    ~WindowMoveNotifier() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    NotificationCenter& m_center;
};

} // namespace velm
