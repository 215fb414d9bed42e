#pragma once

#include "ui/meeting/window/MeetingTemplatesModal.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include "ui/kit/WidgetBase.h"

namespace velm {

class CursorExclusionZone;
class KitFocusTrap;
class MeetingModalBackdrop;
class MeetingSoftShadow;
class MeetingViewModel;

/// The layer of the summary-templates card over the meeting window: a
/// backdrop (a click closes the card) and the card, sized from the layer and
/// made afresh at every opening. While the card shows it holds the
/// keyboard (Tab goes round the card; closed, the focus goes back to the
/// opener). Applying a template regenerates the
/// meeting's summary with it, unless the summary is busy. Main thread only.
class MeetingTemplatesLayer final : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kEntranceMs = 220;

    MeetingTemplatesLayer(MeetingViewModel& model, MeetingTemplatesModal::EditorFactory makeEditor,
                          std::shared_ptr<CursorExclusionZone> zone, QWidget* parent = nullptr);
    ~MeetingTemplatesLayer() override;

    /// Follows the model's request; `allowed` false shows nothing.
    void sync(bool allowed);
    MeetingTemplatesModal* modal() const { return m_modal; }
    MeetingModalBackdrop* backdrop() const { return m_backdrop; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void place();

    MeetingViewModel& m_model;
    MeetingTemplatesModal::EditorFactory m_makeEditor;
    MeetingModalBackdrop* m_backdrop;
    MeetingSoftShadow* m_shadow;
    QPointer<MeetingTemplatesModal> m_modal;
    std::unique_ptr<KitFocusTrap> m_focusTrap;
};

} // namespace velm
