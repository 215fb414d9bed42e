#pragma once

#include "catalog/Model.h"

#include <QObject>

namespace velm {

class ModelManager;

/// What the model picker and its rows need of the model manager: progress,
/// readiness, whether it still lists a model, and the download and removal
/// actions. Tests put a fake in its place. Main thread only.
class ModelPickerSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// Displayed progress, 0 to 1 (the rules hold stray values within it).
    virtual double downloadStatus(const Model& model) const = 0;
    virtual bool isModelReady(const Model& model) const = 0;
    /// The manager lists a model equal to this one (a stale copy has no row).
    virtual bool isKnownModel(const Model& model) const = 0;
    virtual void startDownload(const Model& model) = 0;
    virtual void cancelDownload(const Model& model) = 0;
    virtual void deleteDownloadedModel(const Model& model) = 0;
    /// Removes a custom model's stored configuration.
    virtual void deleteModelConfiguration(const Model& model) = 0;

signals:
    /// Progress, readiness or the catalogue changed: the views repaint.
    void changed();
};

/// The model manager as the picker's source.
class ModelManagerPickerSource final : public ModelPickerSource {
    Q_OBJECT
public:
    explicit ModelManagerPickerSource(ModelManager& manager, QObject* parent = nullptr);

    double downloadStatus(const Model& model) const override;
    bool isModelReady(const Model& model) const override;
    bool isKnownModel(const Model& model) const override;
    void startDownload(const Model& model) override;
    void cancelDownload(const Model& model) override;
    void deleteDownloadedModel(const Model& model) override;
    void deleteModelConfiguration(const Model& model) override;

private:
    ModelManager& m_manager;
};

} // namespace velm
