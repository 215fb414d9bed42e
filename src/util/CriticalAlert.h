#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace velm {

/// Shows a critical alert with one "OK" button, later, on the main thread;
/// returns at once. Without a display the alert is logged and recorded.
/// Any thread.
void showCriticalAlert(const QString& message, const QString& informativeText = {});

/// Replaces how alerts are presented (tests); called on the main thread.
/// An empty function restores the default presenter.
void setCriticalAlertPresenter(std::function<void(const QString& message, const QString& informativeText)> presenter);

/// Alerts that could not be shown because there is no display. Main thread.
QStringList recordedCriticalAlerts();

} // namespace velm
