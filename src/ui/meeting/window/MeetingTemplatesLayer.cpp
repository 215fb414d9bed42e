#include "ui/meeting/window/MeetingTemplatesLayer.h"

#include "ui/meeting/MeetingViewModel.h"
#include "ui/meeting/notes/MeetingSoftShadow.h"
#include "ui/meeting/window/MeetingModalBackdrop.h"

namespace velm {

MeetingTemplatesLayer::MeetingTemplatesLayer(MeetingViewModel& model, MeetingTemplatesModal::EditorFactory makeEditor,
                                             std::shared_ptr<CursorExclusionZone> zone, QWidget* parent)
    : QWidget(parent), m_model(model), m_makeEditor(std::move(makeEditor)),
      m_backdrop(new MeetingModalBackdrop(std::move(zone), this)), m_shadow(new MeetingSoftShadow(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    connect(m_backdrop, &MeetingModalBackdrop::clicked, this, [this] { m_model.setShowingTemplatesEditor(false); });
    hide();
}

void MeetingTemplatesLayer::sync(bool allowed)
{
    const bool wanted = allowed && m_model.showingTemplatesEditor() && m_makeEditor;
    if (!wanted) {
        if (m_modal) {
            m_modal->hide();
            m_modal->deleteLater();
        }
        m_modal = nullptr;
        hide();
        return;
    }
    if (m_modal)
        return;
    const bool compact = MeetingTemplatesModal::isCompactIn(size());
    MeetingViewModel* model = &m_model;
    auto apply = [model](const QString& key) {
        // A busy summary stays as it is; the card closes all the same.
        if (!model->isSummaryBusy())
            model->generateTemplateSummary(key);
    };
    m_modal = new MeetingTemplatesModal(
        m_makeEditor, compact, m_model.templatesEditorCreatesNew(), std::move(apply),
        [model] { model->setShowingTemplatesEditor(false); }, this);
    show();
    raise();
    place();
    m_modal->show();
}

void MeetingTemplatesLayer::place()
{
    m_backdrop->setGeometry(rect());
    if (!m_modal)
        return;
    const QSize card = MeetingTemplatesModal::cardSize(size()).toSize();
    const QRect frame(QPoint((width() - card.width()) / 2, (height() - card.height()) / 2), card);
    m_modal->setGeometry(frame);
    m_shadow->setGeometry(rect());
    m_shadow->cast(frame, MeetingTemplatesModal::kCornerRadius, {{QColor::fromRgbF(0, 0, 0, 0.28f), 30, {0, 12}}});
    m_shadow->raise();
    m_modal->raise();
}

void MeetingTemplatesLayer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

} // namespace velm
