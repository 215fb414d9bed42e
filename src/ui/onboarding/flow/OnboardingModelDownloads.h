#pragma once

#include "catalog/Model.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

namespace velm {

class ModelManager;

/// What the set-up step downloads through: the model manager in the
/// application; tests put a scripted fake in its place. Main thread only.
class OnboardingModelDownloads : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// Downloads the models that are missing, with their dependencies;
    /// throws when one fails or the limit passes first.
    virtual QCoro::Task<> ensureDownloaded(QList<Model> models, double timeoutSeconds) = 0;
    /// Displayed progress, 0 to 1.
    virtual double downloadStatus(const Model& model) const = 0;
    /// Stops a running download; a model that is not downloading is left alone.
    virtual void cancelDownload(const Model& model) = 0;

signals:
    void progressChanged();
};

/// The model manager as the set-up step's download source.
class ModelManagerOnboardingDownloads final : public OnboardingModelDownloads {
    Q_OBJECT
public:
    explicit ModelManagerOnboardingDownloads(ModelManager& manager, QObject* parent = nullptr);

    QCoro::Task<> ensureDownloaded(QList<Model> models, double timeoutSeconds) override;
    double downloadStatus(const Model& model) const override;
    void cancelDownload(const Model& model) override;

private:
    ModelManager& m_manager;
};

} // namespace velm
