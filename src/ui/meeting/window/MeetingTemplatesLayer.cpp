/*
 * Shows the templates card while the model asks for the editor, and takes it down when the request
 * ends. sync makes the card, place centres it with its shadow over the backdrop, and the focus
 * trap holds the keyboard until it is released. A backdrop click, the close button and applying a
 * template do not remove the card directly: they clear the model's flag, and a later sync does the
 * rest.
 */
#include "ui/meeting/window/MeetingTemplatesLayer.h"

#include "ui/kit/KitFocusTrap.h"
#include "ui/kit/TimingCurves.h"
#include "ui/meeting/MeetingViewModel.h"
#include "ui/meeting/notes/MeetingSoftShadow.h"
#include "ui/meeting/window/MeetingModalBackdrop.h"
#include "ui/motion/ReducedMotion.h"

#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>

namespace velm {

MeetingTemplatesLayer::MeetingTemplatesLayer(MeetingViewModel& model, MeetingTemplatesModal::EditorFactory makeEditor,
                                             std::shared_ptr<CursorExclusionZone> zone, QWidget* parent)
    : WidgetBase(parent), m_model(model), m_makeEditor(std::move(makeEditor)),
      m_backdrop(new MeetingModalBackdrop(std::move(zone), this)), m_shadow(new MeetingSoftShadow(this)),
      m_focusTrap(std::make_unique<KitFocusTrap>(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    connect(m_backdrop, &MeetingModalBackdrop::clicked, this, [this] { m_model.setShowingTemplatesEditor(false); });
    hide();
}

void MeetingTemplatesLayer::sync(bool allowed)
{
    const bool wanted = allowed && m_model.showingTemplatesEditor() && m_makeEditor;
    if (!wanted) {
        m_focusTrap->release();
        if (m_modal) {
            m_modal->hide();
            m_modal->deleteLater();
        }
        // Cleared at once, though the old card lives until the event loop deletes it, so that a
        // reopening before then builds a new one.
        m_modal = nullptr;
        hide();
        return;
    }
    if (m_modal)
        return;
    // The editor may take the focus as it is built.
    m_focusTrap->rememberOpener();
    // Chosen once per opening: a layer 559 wide gets the compact card, one 560 wide the full one.
    // A later resize changes the card's size but not this choice.
    const bool compact = MeetingTemplatesModal::isCompactIn(size());
    MeetingViewModel* model = &m_model;
    auto apply = [model](const QString& key) {
        // The meeting's notes being written stay as they are; the card
        // closes all the same. Notes being written again give way.
        if (model->canChangeTemplate())
            model->summary().generateTemplateSummary(key);
    };
    m_modal = new MeetingTemplatesModal(
        m_makeEditor, compact, m_model.templatesEditorCreatesNew(), std::move(apply),
        [model] { model->setShowingTemplatesEditor(false); }, this);
    show();
    raise();
    // Needs m_modal to be set, and comes before the card is shown so that it first appears in its
    // proper frame.
    place();
    m_modal->show();
    // The meeting behind is out of reach while the card covers it: the
    // keyboard goes into the card and comes back to its opener afterwards.
    m_focusTrap->take();
    if (ReducedMotion::shared().isOn())
        return;
    // It fades in on the meeting window's disclosure curve.
    auto* fade = new QGraphicsOpacityEffect(m_modal);
    fade->setOpacity(0);
    m_modal->setGraphicsEffect(fade);
    // A child of the card, so a card closed in the middle of its fade takes the animation with it
    // when it is deleted.
    auto* entrance = new QVariantAnimation(m_modal);
    entrance->setDuration(kEntranceMs);
    entrance->setEasingCurve(TimingCurves::cubic(0.215, 0.61, 0.355, 1));
    entrance->setStartValue(0.0);
    entrance->setEndValue(1.0);
    connect(entrance, &QVariantAnimation::valueChanged, fade,
            [fade](const QVariant& value) { fade->setOpacity(value.toDouble()); });
    // The handler keeps a pointer to this very card: by the end of the fade m_modal may be cleared
    // or hold a newer one.
    MeetingTemplatesModal* modal = m_modal;
    connect(entrance, &QVariantAnimation::finished, modal, [modal] { modal->setGraphicsEffect(nullptr); });
    entrance->start(QAbstractAnimation::DeleteWhenStopped);
}

void MeetingTemplatesLayer::place()
{
    m_backdrop->setGeometry(rect());
    if (!m_modal)
        return;
    // A layer of 1000 by 700 gives a card of 900 by 644, placed at (50, 28).
    const QSize card = MeetingTemplatesModal::cardSize(size()).toSize();
    const QRect frame(QPoint((width() - card.width()) / 2, (height() - card.height()) / 2), card);
    m_modal->setGeometry(frame);
    m_shadow->setGeometry(rect());
    m_shadow->cast(frame, MeetingTemplatesModal::kCornerRadius, {{QColor::fromRgbF(0, 0, 0, 0.28f), 30, {0, 12}}});
    // The order of the two raises matters: the shadow goes above the backdrop, then the card above
    // its own shadow.
    m_shadow->raise();
    m_modal->raise();
}

// Defined here because deleting the focus trap needs its full type, which the header only
// declares.
MeetingTemplatesLayer::~MeetingTemplatesLayer() = default;

bool MeetingTemplatesLayer::focusNextPrevChild(bool next)
{
    if (m_focusTrap->moveFocus(next))
        return true;
    return QWidget::focusNextPrevChild(next);
}

void MeetingTemplatesLayer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

} // namespace velm
