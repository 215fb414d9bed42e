#pragma once

#include "catalog/Model.h"

#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QLabel;

namespace velm {

class CircularProgress;
class ModelManager;

/// The download window's content: the active mode's local model is not on
/// this computer. Names the model, explains, and offers one round control
/// that starts the download, stops it while it runs and turns into a green
/// check mark when it is complete. Everything shown is read from the model
/// manager; the control acts on the status at the moment of the click.
/// Main thread only.
class ModelDownloadView : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kWidth = 350;

    ModelDownloadView(ModelManager& models, Model model, QWidget* parent = nullptr);

    const Model& model() const { return m_model; }
    double status() const;
    /// "arrow.down.circle.fill", "stop.circle" or "checkmark.circle".
    QString symbolName() const;
    QWidget* control() const { return m_control; }
    QLabel* title() const { return m_title; }
    QLabel* explanation() const { return m_explanation; }
    /// What a click does now: cancel a running download, else start one;
    /// nothing once the model is complete.
    void activate();

private:
    void refresh();

    ModelManager& m_models;
    Model m_model;
    QLabel* m_title = nullptr;
    QLabel* m_explanation = nullptr;
    QWidget* m_control = nullptr;
    CircularProgress* m_progress = nullptr;
};

} // namespace velm
