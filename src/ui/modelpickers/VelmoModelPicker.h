#pragma once

#include "catalog/Model.h"
#include "ui/pickers/PickerDragState.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>
#include "ui/kit/WidgetBase.h"

namespace velm {

class ModelDownloadProgressLogo;
class ModelPickerPanelView;
class ModelPickerSource;
class NotificationCenter;
class Panel;
class PanelEnvironment;
class PickerPressDragTrigger;
class SettingsManager;

/// Chooses one model by its id: a pill button with the selected model's
/// logo (with its download), its name and a down chevron, opening a
/// searchable panel of the models under itself (Favorites and Popular). A
/// click on a row, or a press dragged onto a cloud or installed row and
/// released there, chooses it. Every opening builds a new panel named
/// "<id>-<n>", n being the window moves seen so far. The owner reads the
/// choice through `selection`. Main thread only.
class VelmoModelPicker : public WidgetBase {
    Q_OBJECT
    Q_PROPERTY(QString selection READ selection WRITE setSelection NOTIFY selectionChanged)
public:
    struct Dependencies {
        ModelPickerSource& source;
        SettingsManager& settings;
        NotificationCenter& notifications;
        PanelEnvironment* panelEnvironment = nullptr;
    };

    struct Options {
        QString id;
        QList<Model> models;
        qreal labelWidth = 200;
        qreal panelWidth = 260;
        std::optional<qreal> panelHeight = 300;
        /// Shown on the button when the selection is not among `models`.
        std::optional<Model> selectedModelFallback;
        bool showsFavorites = false;
        qreal shadowRadius = 10;
        qreal panelVerticalGap = 5;
    };

    VelmoModelPicker(Dependencies dependencies, Options options, QString selection = {}, QWidget* parent = nullptr);
    ~VelmoModelPicker() override;

    QString id() const { return m_options.id; }
    /// The chosen model's id; empty when none is chosen.
    QString selection() const { return m_selection; }
    void setSelection(const QString& selection);
    const QList<Model>& models() const { return m_options.models; }
    void setModels(QList<Model> models);
    void setSelectedModelFallback(std::optional<Model> model);

    /// The model the button shows, if any.
    std::optional<Model> shownModel() const;
    /// The button's name is drawn secondary while its local model downloads.
    bool isNameSecondary() const;
    quint64 windowMoveCount() const { return m_windowMoves; }

    Panel* panel() const;
    ModelPickerPanelView* panelView() const;
    PickerDragState& dragState() { return m_dragState; }
    PickerPressDragTrigger& trigger() const { return *m_trigger; }
    bool isOpen() const;

    void openPanel();
    void closePanel();

    QSize sizeHint() const override;

signals:
    void selectionChanged(const QString& selection);

protected:
    void paintEvent(QPaintEvent* event) override;
    /// Space, Return and Down open the panel, as a click does.
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshLogo();
    QRectF contentRect() const;

    Dependencies m_deps;
    Options m_options;
    QString m_selection;
    quint64 m_windowMoves = 0;
    PickerDragState m_dragState;
    PickerPressDragTrigger* m_trigger;
    ModelDownloadProgressLogo* m_logo = nullptr;
    QString m_logoModelID;
    QPointer<Panel> m_panel;
    /// Panels closed or fading out, not yet deleted.
    QList<QPointer<Panel>> m_leavingPanels;
    QPointer<ModelPickerPanelView> m_panelView;
    bool m_hovering = false;
};

} // namespace velm
