#pragma once

#include "ui/modelpickers/TierModelDownloads.h"

#include <QCoreApplication>
#include <QCoroSignal>

#include <stdexcept>

namespace velm::test {

/// Downloads that end when the test says so, with success or an error.
class FakeTierDownloads final : public TierModelDownloads {
    Q_OBJECT
public:
    QCoro::Task<> ensureDownloaded(QList<Model> models, double timeoutSeconds) override
    {
        requested.append(models);
        requestedTimeout = timeoutSeconds;
        ++running;
        auto ending = qCoro(this, &FakeTierDownloads::ended);
        const QString error = co_await std::move(ending);
        --running;
        if (!error.isEmpty())
            throw std::runtime_error(error.toStdString());
    }
    QHash<QString, double> downloadState() const override { return state; }

    /// Ends the running download (an empty error is a success) and lets the
    /// awaiting side resume, which QCoro does on a later turn of the loop.
    void end(const QString& error = {})
    {
        emit ended(error);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    QList<Model> requested;
    double requestedTimeout = 0;
    int running = 0;
    QHash<QString, double> state;

signals:
    void ended(const QString& error);
};

} // namespace velm::test
