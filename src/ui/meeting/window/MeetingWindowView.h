#pragma once

#include "ui/history/RecordingDetailsSheet.h"
#include "ui/meeting/notes/MeetingSplitView.h"
#include "ui/meeting/toolbar/MeetingToolbarPorts.h"
#include "ui/meeting/window/MeetingPanelWindow.h"
#include "ui/meeting/window/MeetingShareLayer.h"
#include "ui/meeting/window/MeetingTemplatesModal.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include "ui/kit/WidgetBase.h"

class QLabel;

namespace velmomarkdown {
class LocalCommandBus;
}

namespace velm {

class AccountManager;
class CursorExclusionZone;
class MeetingCoveredTexts;
class MeetingOrganizationLock;
class MeetingPillWaveform;
class MeetingTemplateManager;
class MeetingTemplatesLayer;
class MeetingToolbar;
class MeetingViewModel;
class MeetingWindowDelegate;
class MeetingWindowGenie;
class MeetingWindowKeys;
class MeetingWindowSurface;
class Vault;
class MeetingWarningBanner;
class WarningState;
class WindowDragArea;

/// What a meeting window's content is made with. Every member may be left
/// empty; the content then goes without that part.
struct MeetingWindowViewDependencies {
    /// The summary-templates editor inside the templates card. Without it
    /// the template menu offers neither "All templates" nor "New template".
    MeetingTemplatesModal::EditorFactory makeTemplatesEditor;
    /// The share card for the model's share draft. Without it the toolbar
    /// shows no Share button.
    MeetingShareLayer::CardFactory makeShareCard;
    /// The toolbar's services; its share and template commands follow the
    /// two factories above.
    MeetingToolbarPorts toolbar;
    MeetingTemplateManager* templates = nullptr;
    const MeetingPillWaveform* levels = nullptr;
    /// The services of the recording-information page.
    std::optional<RecordingDetailsSheet::Dependencies> details;
    MeetingSplitOptions split;
    MeetingSplitView::GlowFactory glow;
    /// The shared in-window warning; none: no warning shows over the meeting.
    WarningState* warnings = nullptr;
    /// Where the organisation's policy is kept (read from its cache), and
    /// the account whose changes make it read again. None: meetings allowed.
    const Vault* vault = nullptr;
    AccountManager* account = nullptr;
    /// The minimise into the recorder pill and the window it acts on; no
    /// genie: the window system's minimise.
    MeetingWindowGenie* genie = nullptr;
    MeetingWindowSurface* window = nullptr;
};

/// The content of a meeting window, the same for the live window, a saved
/// meeting's review window and the tour's sample: the toolbar (the window
/// drags by it), the error line and the notes and transcript in one
/// column, and over them the templates card, the share card, the lock the
/// organisation may put on meetings and the in-window warning. It owns the
/// window's plain keys and the confirmation that merges two speakers, and
/// freezes the notes while the share card is up. Main thread only.
class MeetingWindowView final : public WidgetBase {
    Q_OBJECT
public:
    using Dependencies = MeetingWindowViewDependencies;

    MeetingWindowView(MeetingViewModel& model, Dependencies dependencies, QWidget* parent = nullptr);
    ~MeetingWindowView() override;

    /// A meeting window with this content for `model`, for the window
    /// controllers: `dependencies` is asked once the window exists (its
    /// minimise button needs it).
    static std::unique_ptr<MeetingPanelWindow>
    makeWindow(MeetingViewModel& model, MeetingWindowDelegate& delegate, MeetingPanelWindow::Options options,
               const std::function<Dependencies(MeetingPanelWindow& window)>& dependencies);

    MeetingViewModel& model() const { return m_model; }
    MeetingToolbar& toolbar() const { return *m_toolbar; }
    WindowDragArea& dragArea() const { return *m_dragArea; }
    QLabel& errorLine() const { return *m_errorLine; }
    MeetingSplitView& splitView() const { return *m_split; }
    MeetingTemplatesLayer& templatesLayer() const { return *m_templates; }
    MeetingShareLayer& shareLayer() const { return *m_share; }
    MeetingOrganizationLock& organizationLock() const { return *m_lock; }
    MeetingWarningBanner* warningBanner() const { return m_warning; }
    MeetingWindowKeys& keys() const { return *m_keys; }
    MeetingCoveredTexts& coveredTexts() const { return *m_covered; }
    QWidget* minimizeButton() const { return m_minimize; }
    /// The speaker-merge question on screen, if any.
    QMessageBox* mergeDialogue() const { return m_merge; }

    /// The organisation lets meetings be used (as last read).
    bool meetingsAllowed() const { return m_allowed; }
    /// The notes are shown read-only: idle, the tour, meetings turned off,
    /// or a share card over them.
    bool isReadOnly() const;
    /// Read-only only because a share card covers a writable meeting.
    bool isReadOnlyForModal() const;
    bool isModalShown() const;

    /// Reads the organisation's policy again (from the vault's cache).
    void refreshOrganizationPolicy();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool readPolicy() const;
    void policyChanged(bool allowed);
    void syncLayers();
    void syncAccessibleCover();
    void syncShare();
    void syncErrorLine();
    void syncMergeDialogue();
    void layOutLayers();

    MeetingViewModel& m_model;
    Dependencies m_deps;
    std::unique_ptr<velmomarkdown::LocalCommandBus> m_bus;
    std::shared_ptr<CursorExclusionZone> m_modalZone;
    MeetingCoveredTexts* m_covered;
    QWidget* m_column;
    WindowDragArea* m_dragArea;
    MeetingToolbar* m_toolbar;
    QWidget* m_minimize = nullptr;
    QLabel* m_errorLine;
    MeetingSplitView* m_split;
    MeetingTemplatesLayer* m_templates;
    MeetingShareLayer* m_share;
    MeetingOrganizationLock* m_lock;
    MeetingWarningBanner* m_warning = nullptr;
    MeetingWindowKeys* m_keys;
    QPointer<QMessageBox> m_merge;
    bool m_allowed = true;
    bool m_shareShown = false;
};

} // namespace velm
