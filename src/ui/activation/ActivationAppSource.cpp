/*
 * Reads the application lists and the top names in two successive worker runs and publishes each
 * result on the main thread. The second run starts only after the first has been published, so a
 * failed name query can't hold back the lists. One flag spans both runs and a second one remembers
 * requests made meanwhile.
 */
#include "ui/activation/ActivationAppSource.h"

#include "util/Logger.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace velm {

namespace {

struct Reading {
    QList<ActivationApp> apps;
    ActivationCatalogue catalogue;
};

struct TopNames {
    QStringList names;
    bool failed = false;
    QString error;
};

} // namespace

ActivationAppSource::ActivationAppSource(Readers readers, QObject* parent)
    : QObject(parent), m_readers(std::move(readers))
{
}

ActivationAppSource::~ActivationAppSource() = default;

void ActivationAppSource::refresh()
{
    if (m_reading) {
        // Calls made during a read merge into one further read: three calls give a single extra
        // pass.
        m_readAgain = true;
        return;
    }
    m_reading = true;
    auto* apps = new QFutureWatcher<Reading>(this);
    // Connected before setFuture, so that a run that ends at once is still noticed.
    connect(apps, &QFutureWatcher<Reading>::finished, this, [this, apps] {
        Reading result = apps->result();
        apps->deleteLater();
        m_apps = std::move(result.apps);
        m_catalogue = std::move(result.catalogue);
        emit appsChanged();

        auto* top = new QFutureWatcher<TopNames>(this);
        connect(top, &QFutureWatcher<TopNames>::finished, this, [this, top] {
            const TopNames names = top->result();
            top->deleteLater();
            if (names.failed) {
                logErrorMessage("Failed to fetch top apps: " + names.error);
            } else if (names.names != m_topAppNames) {
                m_topAppNames = names.names;
                emit topAppNamesChanged();
            }
            m_reading = false;
            // Cleared before the call; a flag left set would start another pass after each one.
            if (std::exchange(m_readAgain, false))
                refresh();
        });
        // The worker gets a copy of the reader, not this object, so it touches no member.
        top->setFuture(QtConcurrent::run([reader = m_readers.topAppNames] {
            TopNames names;
            if (!reader)
                return names;
            try {
                names.names = reader();
            } catch (const std::exception& error) {
                // Carried back as data; the names already published stay in place after an error.
                names.failed = true;
                names.error = QString::fromUtf8(error.what());
            }
            return names;
        }));
    });
    apps->setFuture(QtConcurrent::run([installed = m_readers.installedApps, catalogue = m_readers.catalogue] {
        Reading reading;
        if (installed)
            reading.apps = installed();
        if (catalogue)
            reading.catalogue = catalogue();
        return reading;
    }));
}

void ActivationAppSource::publish(QList<ActivationApp> apps, ActivationCatalogue catalogue, QStringList topAppNames)
{
    m_apps = std::move(apps);
    m_catalogue = std::move(catalogue);
    emit appsChanged();
    // The lists are announced even when unchanged, the names only when they differ.
    if (topAppNames != m_topAppNames) {
        m_topAppNames = std::move(topAppNames);
        emit topAppNamesChanged();
    }
}

} // namespace velm
