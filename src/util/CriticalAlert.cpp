/*
 * Queues an alert to the main thread, where it goes to the custom presenter if one is set, and
 * otherwise to a message box or, without a display, to the log and a list. The presenter is looked
 * up when the queued call runs, so one set in the meantime takes effect.
 */
#include "util/CriticalAlert.h"

#include "util/Logger.h"
#include "util/MainThread.h"

#include <QApplication>
#include <QMessageBox>

#include <mutex>

namespace velm {

namespace {

std::mutex g_presenterMutex;
std::function<void(const QString&, const QString&)> g_presenter;
// Has no lock because it belongs to the main thread, where alerts are presented.
QStringList g_recorded;

bool hasDisplay()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    // These platforms show no window to the user, so box.exec() would wait for a click that cannot
    // come.
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void presentDefault(const QString& message, const QString& informativeText)
{
    if (!hasDisplay()) {
        logErrorMessage("[CriticalAlert]", message, informativeText);
        g_recorded.append(informativeText.isEmpty() ? message : message + QLatin1Char('\n') + informativeText);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QString(), message);
    box.setInformativeText(informativeText);
    box.addButton(QCoreApplication::translate("shared.warning.modal", "OK",
                                              "Context: shared.warning.modal; Generic alert confirmation button."),
                  QMessageBox::AcceptRole);
    box.exec();
}

} // namespace

void showCriticalAlert(const QString& message, const QString& informativeText)
{
    postToMain([message, informativeText] {
        std::function<void(const QString&, const QString&)> presenter;
        {
            // Copied out so that the lock is free during the call; a presenter may then call
            // setCriticalAlertPresenter without a deadlock.
            std::lock_guard lock(g_presenterMutex);
            presenter = g_presenter;
        }
        if (presenter)
            presenter(message, informativeText);
        else
            presentDefault(message, informativeText);
    });
}

void setCriticalAlertPresenter(std::function<void(const QString&, const QString&)> presenter)
{
    std::lock_guard lock(g_presenterMutex);
    g_presenter = std::move(presenter);
}

QStringList recordedCriticalAlerts()
{
    return g_recorded;
}

} // namespace velm
