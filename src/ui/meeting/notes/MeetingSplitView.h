#pragma once

#include "ui/history/RecordingDetailsSheet.h"
#include "ui/meeting/notes/MeetingPillMotion.h"
#include "ui/meeting/notes/MeetingSplitLayout.h"

#include <QColor>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include "ui/kit/WidgetBase.h"

namespace velmomarkdown {
class CommandBus;
}

class QLabel;
class QVariantAnimation;

namespace velm {

class BlurFadeEffect;
class CursorExclusionZone;
class CursorRegion;
class DelayScheduler;
class MeetingPillSurface;
class MeetingFoundWordsMarks;
class MeetingPrivateNotesPane;
class MeetingSoftShadow;
class MeetingSummaryPane;
class MeetingTranscriptPanel;
class MeetingViewModel;
class PlaybackPill;
class SideSheet;

/// How the meeting window's owner sets the body up.
struct MeetingSplitOptions {
    double transcriptInlineWidth = 360;
    double mainMinWidth = 360;
    bool reduceMotion = false;
    /// The window shows the meeting read-only.
    bool readOnly = false;
    /// Times the side sheet's delayed teardown (none: Qt's timers).
    DelayScheduler* scheduler = nullptr;
    /// The window's tint under the body, laid under the processing glow's
    /// OpenGL picture. Transparent: the panes beneath show through it (the
    /// summary lands under the glow as it blooms away).
    QColor glowUnderlay = Qt::transparent;
};

/// The meeting window's body below its toolbar: the main pane (the private
/// notes, or the summary of a reviewed meeting) and the transcript panel,
/// beside it when the window is wide enough and in a side sheet when not;
/// the processing glow over both while the notes are written, and the
/// playback pill under the main pane. It holds only the sheet's two
/// presentation flags: everything else follows the model and the width,
/// recomputed on every change of either. Main thread only.
class MeetingSplitView : public WidgetBase {
    Q_OBJECT
public:
    /// Makes the processing glow, parented to the given widget. Without one
    /// the glow is an `AuroraProcessing`; a glow that is an `AuroraView` is
    /// paused while the window moves and completes with the model.
    using GlowFactory = std::function<QWidget*(QWidget* parent)>;

    /// `bus` carries the notes editors' commands and must outlive the view;
    /// `details`: the services of the recording-information page.
    MeetingSplitView(MeetingViewModel& model, velmomarkdown::CommandBus& bus,
                     std::optional<RecordingDetailsSheet::Dependencies> details = std::nullopt,
                     MeetingSplitOptions options = {}, QWidget* parent = nullptr);
    ~MeetingSplitView() override;

    /// The glow is made the first time it is wanted, then kept and hidden
    /// while not wanted (a hidden glow renders nothing).
    void setGlowFactory(GlowFactory factory);
    /// The frame of a modal covering the window, where the notes show the
    /// arrow cursor; set by the window's owner.
    void setModalCursorZone(std::shared_ptr<CursorExclusionZone> zone);
    /// The window shows the meeting read-only from now on (idle, the tour,
    /// meetings turned off, a card over the notes).
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_options.readOnly; }

    const MeetingSplitLayout& currentLayout() const { return m_layout; }
    bool panelInline() const;
    bool sheetShown() const;
    bool showsGlow() const;
    bool showsPill() const;
    QRect mainPaneGeometry() const;
    QRect panelGeometry() const; ///< Inline: the divider and the panel; else empty.

    QWidget& mainPane() const { return *m_main; }
    MeetingPrivateNotesPane* privateNotesPane() const { return m_notes; }
    MeetingSummaryPane* summaryPane() const { return m_summary; }
    MeetingTranscriptPanel& transcriptPanel() const { return *m_panel; }
    SideSheet& sideSheet() const { return *m_sheet; }
    QWidget* glow() const { return m_glow; }
    /// The line over the main pane saying that the notes are being written,
    /// while they are; none before.
    QLabel* writingNotesLabel() const { return m_writingNotes; }
    MeetingPillSurface* pillSurface() const { return m_pillSurface; }
    std::shared_ptr<CursorExclusionZone> playbackPillZone() const { return m_pillZone; }
    /// Whether a point of the window lies over the pill or a covering modal.
    bool isCursorExcluded(QPoint inWindow) const;

    static constexpr int kPillHeight = 46;
    static constexpr int kPillBottom = 12;
    /// Between the notes' lowest visible line and the pill's top.
    static constexpr int kPillGap = 8;
    static constexpr double kBusyFadeSeconds = 0.35;
    static constexpr double kPanelSlideSeconds = 0.2;

signals:
    /// "Relabel all speakers" from the transcript; the window's owner runs it.
    void relabelAllRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MeetingFoundWordsMarks& foundWordsMarks();
    static void makeInert(QWidget* widget);
    MeetingSplitLayout computeLayout() const;
    void relayout();
    void updateSheet(MeetingSheetState::Event event);
    void placePanel();
    void placeMain();
    void hideInline();
    void setInlineAmount(double amount);
    void slideInline(double target);
    void stopInlineSlide();
    void placeGlow();
    void bindGlow();
    void placeWritingNotes();
    QRect paneRect() const;
    void placePill();
    void applyPillLook();
    void fadeNotesForBusy(bool busy, bool animate);

    MeetingViewModel& m_model;
    velmomarkdown::CommandBus& m_bus;
    MeetingSplitOptions m_options;
    MeetingSplitLayout m_layout;
    MeetingSheetState m_sheetState;
    QWidget* m_main = nullptr;
    MeetingPrivateNotesPane* m_notes = nullptr;
    MeetingFoundWordsMarks* m_foundWordsMarks = nullptr;
    MeetingSummaryPane* m_summary = nullptr;
    QWidget* m_inlineHost = nullptr;
    MeetingSoftShadow* m_panelShadow = nullptr;
    MeetingTranscriptPanel* m_panel = nullptr;
    QWidget* m_parking = nullptr;
    SideSheet* m_sheet = nullptr;
    GlowFactory m_glowFactory;
    QPointer<QWidget> m_glow;
    QLabel* m_writingNotes = nullptr;
    MeetingPillSurface* m_pillSurface = nullptr;
    MeetingSoftShadow* m_pillShadow = nullptr;
    PlaybackPill* m_pill = nullptr;
    CursorRegion* m_pillRegion = nullptr;
    QRect m_pillFrame; ///< At rest, before the pill's motion.
    MeetingPillMotion m_pillMotion;
    BlurFadeEffect* m_pillEffect = nullptr;
    QTimer m_pillTimer;
    std::shared_ptr<CursorExclusionZone> m_pillZone;
    std::shared_ptr<CursorExclusionZone> m_modalZone;
    BlurFadeEffect* m_busyEffect = nullptr;
    QVariantAnimation* m_busyFade = nullptr;
    QVariantAnimation* m_inlineSlide = nullptr;
    double m_inlineAmount = 0; ///< 0: past the trailing edge, 1: in place.
    double m_inlineTarget = 0;
    bool m_fitsJustChanged = false;
    bool m_settingSheet = false;
    bool m_laidOut = false;
};

} // namespace velm
