#pragma once

#include "catalog/Model.h"
#include "ui/dialogs/SuggestedMode.h"

#include <QMap>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QAbstractButton;
class QVariantAnimation;

namespace velm {

class ModeCardActionButton;
class ModelDownloadProgressLogo;
class ModelManager;

/// The card of one mode offer in the mode list: its symbol and title, the
/// logos of its models with their download progress, the action button and
/// the dismiss control. Its install states come from the caller; it only
/// reports choosing and dismissing. Main thread only.
class SuggestedModeCard : public WidgetBase {
    Q_OBJECT
public:
    static constexpr qreal kCornerRadius = 16;

    /// `models` are the offer's catalogue entries (language model first);
    /// `manager` (may be null) supplies their progress as it changes.
    SuggestedModeCard(SuggestedMode suggestion, QList<Model> models, ModelManager* manager = nullptr,
                      QWidget* parent = nullptr);

    void setInstalling(bool installing);
    void setCompleting(bool completing);
    void setDownloadingModelIDs(const QSet<QString>& ids);
    void setDownloadFailed(bool failed);
    /// The shown progress of one model (0 … 1).
    void setProgress(const QString& modelID, qreal progress);

    bool isInstalling() const { return m_installing; }
    /// The action button; null while completing.
    ModeCardActionButton* actionButton() const;
    QAbstractButton* mainButton() const { return m_main; }
    QAbstractButton* dismissButton() const { return m_dismiss; }
    QList<ModelDownloadProgressLogo*> logos() const;
    /// The action button's text for the current state.
    QString actionTitle() const;

signals:
    void selected();
    void dismissed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void refresh();
    void refreshProgress();
    void animate(QVariantAnimation* animation, qreal& value, qreal target);

    SuggestedMode m_suggestion;
    QList<Model> m_models;
    QPointer<ModelManager> m_manager;
    bool m_installing = false;
    bool m_completing = false;
    bool m_failed = false;
    QSet<QString> m_downloading;
    QAbstractButton* m_main = nullptr;
    QWidget* m_status = nullptr;
    QMap<QString, ModelDownloadProgressLogo*> m_logos;
    ModeCardActionButton* m_action = nullptr;
    QAbstractButton* m_dismiss = nullptr;
    qreal m_hover = 0;
    qreal m_completion = 0;
    QVariantAnimation* m_hoverAnimation;
    QVariantAnimation* m_completionAnimation;
};

} // namespace velm
