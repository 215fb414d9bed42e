#pragma once

#include "catalog/Model.h"
#include "ui/models/ModelDetailsRules.h"

#include <QAbstractButton>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QLabel;
class QHBoxLayout;

namespace velm {

class FavoriteStarButton;
class ModeManager;
class ModelManager;
class SettingsManager;
class WarningState;

/// A full-width button of the details panel, with an optional progress
/// fill behind its title.
class ModelDetailsActionButton : public ButtonBase {
    Q_OBJECT
public:
    enum class Look { download, cancel, useInAllModes, remove };

    ModelDetailsActionButton(Look look, QWidget* parent = nullptr);
    Look look() const { return m_look; }
    void setProgress(std::optional<double> progress);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
    std::optional<double> m_progress;
};

/// The side-sheet details of one catalogue model: header with back, logo,
/// name and favourite star; description; the specs card (type, capability
/// chips, speed, accuracy, size); the download caption and the actions
/// (download, cancel, delete, use in all modes) as the catalogue's state of
/// the model allows. It keeps no state of its own: every change of the
/// managers redraws it.
class ModelDetailsPanel : public WidgetBase {
    Q_OBJECT
public:
    struct Dependencies {
        ModelManager& models;
        ModeManager& modes;
        SettingsManager& settings;
        WarningState& warnings;
    };

    ModelDetailsPanel(const Model& model, ModelType modelType, Dependencies dependencies, QWidget* parent = nullptr);

    const Model& model() const { return m_model; }
    ModelDetailsState state() const;
    std::optional<QString> downloadProgressText() const;
    QList<ModelDetailsActionButton*> actionButtons() const;
    FavoriteStarButton* star() const { return m_star; }
    QAbstractButton* backButton() const { return m_back; }
    QList<ModelSpecChip> chips() const { return m_chips; }

    // The panel's actions, as its buttons call them.
    void useInAllModes();
    void applyToCompatibleModes();
    void confirmDelete();
    QList<Mode> compatibleModes() const;

    static constexpr int kWidth = 400;

signals:
    /// The back button: close the sheet.
    void backRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void rebuildActions();
    void applyColors();

    Model m_model;
    ModelType m_modelType;
    Dependencies m_deps;
    QList<ModelSpecChip> m_chips;
    QAbstractButton* m_back;
    FavoriteStarButton* m_star;
    QLabel* m_name;
    QLabel* m_description = nullptr;
    QWidget* m_card;
    QLabel* m_caption;
    QHBoxLayout* m_actions;
    std::optional<ModelDetailsState> m_shownState;
};

} // namespace velm
