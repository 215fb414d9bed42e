#pragma once

#include "ui/activation/ActivationApp.h"

#include <QObject>
#include <QStringList>

#include <functional>

namespace velm {

/// The installed applications, the application catalogue and the names the
/// user dictates into most, read off the main thread and published on it.
/// Views keep what was last published while a new read runs. Main thread only.
class ActivationAppSource : public QObject {
    Q_OBJECT
public:
    /// Each runs on a worker thread; null gives nothing.
    struct Readers {
        std::function<QList<ActivationApp>()> installedApps;
        std::function<ActivationCatalogue()> catalogue;
        /// The three most dictated-into application names, most first.
        /// Throws on a database error, which is logged.
        std::function<QStringList()> topAppNames;
    };

    explicit ActivationAppSource(Readers readers, QObject* parent = nullptr);
    ~ActivationAppSource() override;

    /// Starts a new read of everything; a read already running is not doubled.
    void refresh();
    bool isReading() const { return m_reading; }

    const QList<ActivationApp>& apps() const { return m_apps; }
    const ActivationCatalogue& catalogue() const { return m_catalogue; }
    const QStringList& topAppNames() const { return m_topAppNames; }

    /// Sets the published values at once (tests and the gallery).
    void publish(QList<ActivationApp> apps, ActivationCatalogue catalogue, QStringList topAppNames);

signals:
    /// The applications and the catalogue were published.
    void appsChanged();
    void topAppNamesChanged();

private:
    Readers m_readers;
    QList<ActivationApp> m_apps;
    ActivationCatalogue m_catalogue;
    QStringList m_topAppNames;
    bool m_reading = false;
    bool m_readAgain = false;
};

} // namespace velm
