/*
 * Arranges the meeting window's body: the main pane with notes or summary, the transcript panel,
 * the glow, the playback pill and the side sheet. Model signals and resizes lead to relayout,
 * which computes a MeetingSplitLayout, tells the sheet what changed and then places each part from
 * that result. There is one transcript panel, and it moves between the inline strip, the sheet's
 * content and a hidden parking widget. Slides, fades and the pill's motion run on between layouts,
 * so the placing steps must continue from their current state and not reset it.
 */
#include "ui/meeting/notes/MeetingSplitView.h"

#include "ui/aurora/AuroraProcessing.h"
#include "ui/kit/BlurFadeEffect.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/CursorRegion.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/SideSheet.h"
#include "ui/kit/TimingCurves.h"
#include "ui/markdown/MarkdownEditorWidget.h"
#include "ui/markdown/MarkdownTextEdit.h"
#include "ui/meeting/MeetingStyle.h"
#include "ui/meeting/MeetingViewModel.h"
#include "ui/meeting/PlaybackPill.h"
#include "ui/meeting/notes/MeetingFoundWordsMarks.h"
#include "ui/meeting/notes/MeetingNotesEditor.h"
#include "ui/meeting/notes/MeetingPillSurface.h"
#include "ui/meeting/notes/MeetingPrivateNotesPane.h"
#include "ui/meeting/notes/MeetingSoftShadow.h"
#include "ui/meeting/notes/MeetingSummaryPane.h"
#include "ui/meeting/notes/MeetingTitleField.h"
#include "ui/meeting/notes/MeetingTranscriptPanel.h"
#include "ui/meeting/transcript/TranscriptView.h"
#include "ui/motion/MotionClock.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

/// The inline panel's strip: its tint over the window and the hairline on
/// its leading edge; the panel lies beside the hairline.
class InlinePanelHost final : public WidgetBase {
public:
    explicit InlinePanelHost(QWidget* parent) : WidgetBase(parent) { setAttribute(Qt::WA_NoSystemBackground); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const ColorScheme scheme = colorSchemeOf(palette());
        painter.fillRect(
            rect(), MeetingTranscriptPanel::background(palette().color(QPalette::Window), scheme == ColorScheme::dark));
        // The line takes the first column; placePanel puts the panel at x = 1 beside it, so the
        // strip is one wider than the panel.
        painter.fillRect(QRect(0, 0, 1, height()), MeetingStyle::color(MeetingStyle::Color::separator, scheme));
    }
};

/// The side sheet's content: holds the one transcript panel while the sheet
/// shows it. The sheet drops its content some time after closing; the panel
/// is handed back to its parking place first, so it outlives every sheet.
class PanelSheetHolder final : public WidgetBase {
public:
    PanelSheetHolder(QWidget* parking, int width) : m_parking(parking)
    {
        setFixedWidth(width);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    ~PanelSheetHolder() override
    {
        if (m_parking) {
            // This has to happen in the destructor's body: the base class deletes the remaining
            // children afterwards, and the panel would go with them. If the parking place is
            // already gone, the panel stays a child and is deleted here.
            for (QWidget* child : findChildren<MeetingTranscriptPanel*>(Qt::FindDirectChildrenOnly)) {
                child->hide();
                child->setParent(m_parking);
            }
        }
    }

    void adopt(QWidget* panel)
    {
        // Adding the panel to the layout also reparents it, which takes it out of the inline strip
        // or the parking place. A panel already here is not added twice.
        if (panel->parentWidget() != this)
            layout()->addWidget(panel);
        panel->show();
    }

private:
    QPointer<QWidget> m_parking;
};

bool shadowDark(const QPalette& palette)
{
    return colorSchemeOf(palette) == ColorScheme::dark;
}

} // namespace

MeetingSplitView::MeetingSplitView(MeetingViewModel& model, velmomarkdown::CommandBus& bus,
                                   std::optional<RecordingDetailsSheet::Dependencies> details,
                                   MeetingSplitOptions options, QWidget* parent)
    : WidgetBase(parent), m_model(model), m_bus(bus), m_options(options),
      m_pillZone(std::make_shared<CursorExclusionZone>())
{
    m_main = new QWidget(this);
    m_panelShadow = new MeetingSoftShadow(this);
    m_panelShadow->hide();
    m_inlineHost = new InlinePanelHost(this);
    m_inlineHost->hide();
    // Never shown itself, so a panel parked here is out of sight but keeps its state.
    m_parking = new QWidget(this);
    m_parking->hide();
    m_panel = new MeetingTranscriptPanel(model, std::move(details), m_parking);
    m_panel->setFixedWidth(int(std::lround(options.transcriptInlineWidth)));
    m_panel->setReadOnly(options.readOnly);
    m_panel->setReduceMotion(options.reduceMotion);
    connect(m_panel, &MeetingTranscriptPanel::relabelAllRequested, this, &MeetingSplitView::relabelAllRequested);
    const int sheetWidth = int(std::lround(options.transcriptInlineWidth));
    // The sheet asks for a fresh holder when it needs content. The holder starts empty; placePanel
    // moves the panel into it.
    m_sheet = new SideSheet(
        this, [this, sheetWidth] { return new PanelSheetHolder(m_parking, sheetWidth); }, true, options.scheduler);
    // The same signal arrives when this view opens or closes the sheet. m_settingSheet marks those
    // calls, since taking them for a dismissal would switch showSpeakers off, for instance when
    // the window merely became wide enough for the inline panel.
    connect(m_sheet, &SideSheet::presentedChanged, this, [this](bool presented) {
        if (m_settingSheet || presented)
            return;
        // Closed by its own controls (Escape, its content's dismissal): the
        // panel is no longer requested.
        m_sheetState.dismissedByUser();
        m_model.setShowSpeakers(false);
    });

    for (auto signal : {&MeetingViewModel::phaseChanged, &MeetingViewModel::contentModeChanged,
                        &MeetingViewModel::summaryStatusChanged, &MeetingViewModel::showAuroraChanged})
        connect(&model, signal, this, &MeetingSplitView::relayout);
    // updateSheet reads m_layout, so the layout is computed first. The relayout that follows then
    // compares equal layouts and does not report a crossing of the width threshold, which leaves
    // the inline panel free to slide.
    connect(&model, &MeetingViewModel::showSpeakersChanged, this, [this] {
        if (!m_model.showSpeakers())
            m_model.playback().stopSpeakerSample();
        m_layout = computeLayout();
        updateSheet(MeetingSheetState::Event::showSpeakersChanged);
        relayout();
    });
    // Only the start of a replacement matters here. The sheet closes without animation and under
    // the guard, so showSpeakers keeps its value for the meeting coming in.
    connect(&model, &MeetingViewModel::replacingSavedMeetingChanged, this, [this] {
        if (!m_model.replacingSavedMeeting())
            return;
        m_sheetState.replacingSavedMeetingStarted();
        m_settingSheet = true;
        m_sheet->setPresented(false, false);
        m_settingSheet = false;
        relayout();
    });
    // About 60 steps a second; applyPillLook starts and stops the timer as the motion needs it.
    m_pillTimer.setInterval(16);
    connect(&m_pillTimer, &QTimer::timeout, this, &MeetingSplitView::applyPillLook);
    connect(&model, &MeetingViewModel::completionPulseChanged, this, [this] {
        m_pillMotion.pulse(motionClockNow());
        applyPillLook();
    });
    connect(&model, &MeetingViewModel::scrubbingChanged, this, [this] {
        m_pillMotion.setScrubbing(m_model.scrubbing(), motionClockNow(), m_options.reduceMotion);
        applyPillLook();
    });
    relayout();
}

MeetingSplitView::~MeetingSplitView() = default;

void MeetingSplitView::setGlowFactory(GlowFactory factory)
{
    // The factory is asked only while there is no glow; one that already exists stays.
    m_glowFactory = std::move(factory);
    placeGlow();
}

void MeetingSplitView::setModalCursorZone(std::shared_ptr<CursorExclusionZone> zone)
{
    m_modalZone = std::move(zone);
}

bool MeetingSplitView::isCursorExcluded(QPoint inWindow) const
{
    // The pill's zone exists from construction on, the modal's only once it has been set. Both
    // expect window coordinates.
    return m_pillZone->contains(inWindow) || (m_modalZone && m_modalZone->contains(inWindow));
}

bool MeetingSplitView::panelInline() const
{
    return m_layout.showInline;
}

bool MeetingSplitView::sheetShown() const
{
    return m_sheetState.shown();
}

bool MeetingSplitView::showsGlow() const
{
    // Visibility relative to this view, so the answer holds even while the window itself is
    // hidden.
    return m_glow && m_glow->isVisibleTo(this);
}

bool MeetingSplitView::showsPill() const
{
    return m_pillSurface && m_pillSurface->isVisibleTo(this);
}

QRect MeetingSplitView::mainPaneGeometry() const
{
    return m_main->geometry();
}

QRect MeetingSplitView::panelGeometry() const
{
    // During a slide this is the strip's momentary place, not where it will come to rest.
    return m_inlineHost->isVisibleTo(this) ? m_inlineHost->geometry() : QRect();
}

MeetingSplitLayout MeetingSplitView::computeLayout() const
{
    MeetingSplitLayout::Inputs in;
    in.phase = m_model.phase();
    in.contentMode = m_model.contentMode();
    in.summaryStatus = m_model.summaryStatus();
    in.showSpeakers = m_model.showSpeakers();
    in.showAurora = m_model.showAurora();
    in.width = width();
    in.transcriptInlineWidth = m_options.transcriptInlineWidth;
    in.mainMinWidth = m_options.mainMinWidth;
    return MeetingSplitLayout::compute(in);
}

void MeetingSplitView::updateSheet(MeetingSheetState::Event event)
{
    // Callers must have stored a current layout in m_layout. Reduced motion overrides whatever the
    // state says about animating.
    m_sheetState.recompute(event, m_layout, m_model.replacingSavedMeeting());
    m_settingSheet = true;
    m_sheet->setPresented(m_sheetState.shown(), m_sheetState.animates() && !m_options.reduceMotion);
    m_settingSheet = false;
}

void MeetingSplitView::relayout()
{
    // The old layout is kept to find out what changed. On the first run there is nothing to
    // compare with, so m_laidOut holds the sheet events and the fade back.
    const MeetingSplitLayout previous = m_layout;
    m_layout = computeLayout();
    // Valid only during this call: placePanel reads it to jump instead of slide, and it is cleared
    // once everything is placed.
    m_fitsJustChanged = m_laidOut && previous.fits != m_layout.fits;
    if (m_fitsJustChanged)
        updateSheet(MeetingSheetState::Event::fitsChanged);
    if (m_laidOut && previous.summaryBusy != m_layout.summaryBusy) {
        // The sheet and the fade are told before the parts are placed, because placeMain checks
        // for a running fade and placePanel checks whether the sheet is shown.
        updateSheet(MeetingSheetState::Event::summaryBusyChanged);
        fadeNotesForBusy(m_layout.summaryBusy, !m_options.reduceMotion);
    }
    m_laidOut = true;
    placeMain();
    placePanel();
    placeGlow();
    placeWritingNotes();
    placePill();
    m_fitsJustChanged = false;
    // Back to front: the panes, the inline panel, the glow, the pill, and
    // the side sheet, which must not lose its controls under the pill.
    m_panelShadow->raise();
    m_inlineHost->raise();
    if (m_glow)
        m_glow->raise();
    if (m_writingNotes)
        m_writingNotes->raise();
    if (m_pillSurface) {
        m_pillShadow->raise();
        m_pillSurface->raise();
    }
    m_sheet->raise();
}

void MeetingSplitView::setReadOnly(bool readOnly)
{
    if (readOnly == m_options.readOnly)
        return;
    m_options.readOnly = readOnly;
    // The panel is told directly; the private notes get the value in relayout, when placeMain
    // passes them new layout values.
    m_panel->setReadOnly(readOnly);
    relayout();
}

void MeetingSplitView::placeMain()
{
    // Never below 1, also when the view has no width yet.
    const int mainWidth = int(std::lround(std::max(1.0, m_layout.mainWidth)));
    m_main->setGeometry(0, 0, mainWidth, height());
    // The band kept clear for the playback pill has the panes' own colour,
    // and so has the whole pane while the notes are written and it stands
    // empty: in a translucent window nothing else would paint it.
    m_main->setAutoFillBackground(m_layout.showPill || m_layout.summaryBusy);
    using Content = MeetingSplitLayout::MainContent;
    const Content content = m_layout.mainContent;
    if (content == Content::privateNotes) {
        MeetingPrivateNotesLayout values;
        values.columnWidth = m_layout.columnWidth;
        values.reduceMotion = m_options.reduceMotion;
        values.readOnly = m_options.readOnly;
        // Made the first time the notes are needed and then kept; a change of content only hides
        // the pane, so returning to it does not build it again.
        if (!m_notes) {
            m_notes = new MeetingPrivateNotesPane(m_model, m_bus, values, m_main);
            m_notes->setAccessibleName(tr("Private notes"));
            m_notes->setCursorExclusion([this](QPoint inWindow) { return isCursorExcluded(inWindow); });
            // The keyboard's way through the body: the title, the notes, then
            // the panel; another meeting's notes may come in another text edit.
            const auto chainNotes = [this](QWidget* notesEdit) {
                QWidget::setTabOrder(m_notes->titleField().editor(), notesEdit);
                QWidget::setTabOrder(notesEdit, &m_panel->transcriptView());
            };
            chainNotes(&m_notes->notesEditor().editor().textEdit());
            foundWordsMarks().follow(m_notes->notesEditor());
            connect(&m_notes->notesEditor(), &MeetingNotesEditor::textEditChanged, this, chainNotes);
            // Made while the summary is written: it is veiled from the start.
            if (m_layout.summaryBusy)
                m_notes->hide();
        } else {
            m_notes->setLayoutValues(values);
        }
        m_notes->setGeometry(paneRect());
        // While the summary is written, the notes may be visible only as long as their fade runs.
        // Without this test, a resize after the fade would bring them back.
        if (!m_layout.summaryBusy || m_busyFade)
            m_notes->show();
    } else if (m_notes) {
        m_notes->hide();
    }
    if (content == Content::summary) {
        if (!m_summary) {
            m_summary = new MeetingSummaryPane(m_model, m_bus, m_layout.columnWidth, m_options.reduceMotion, m_main);
            m_summary->setAccessibleName(tr("Summary"));
            m_summary->setCursorExclusion([this](QPoint inWindow) { return isCursorExcluded(inWindow); });
            foundWordsMarks().follow(m_summary->summaryEditor());
            foundWordsMarks().follow(m_summary->privateNotesEditor());
        } else {
            m_summary->setColumnWidth(m_layout.columnWidth);
        }
        m_summary->setGeometry(paneRect());
        m_summary->show();
    } else if (m_summary) {
        m_summary->hide();
    }
}

MeetingFoundWordsMarks& MeetingSplitView::foundWordsMarks()
{
    if (!m_foundWordsMarks)
        m_foundWordsMarks = new MeetingFoundWordsMarks(m_model, this);
    return *m_foundWordsMarks;
}

void MeetingSplitView::fadeNotesForBusy(bool busy, bool animate)
{
    if (!m_notes)
        return;
    // A fade that is interrupted goes on from the amount reached: turned round at 0.4, it runs
    // from 0.4 to 0 without first jumping to 1. With no effect in place it starts from the
    // opposite end.
    const double from = m_busyEffect ? m_busyEffect->amount() : (busy ? 0.0 : 1.0);
    const double to = busy ? 1.0 : 0.0;
    if (m_busyFade) {
        // Stopping early does not emit finished, so the old fade's settle step cannot run in the
        // middle of the new one.
        m_busyFade->stop();
        m_busyFade->deleteLater();
        m_busyFade = nullptr;
    }
    // Used both at the end of a fade and for a change without one. QWidget deletes the effect when
    // it is removed, so the pointer must be cleared as well.
    auto settle = [this, busy] {
        m_notes->setGraphicsEffect(nullptr);
        m_busyEffect = nullptr;
        // Fully faded out: out of sight, the focus chain and the
        // accessibility tree until the summary lands.
        m_notes->setVisible(!busy && m_layout.mainContent == MeetingSplitLayout::MainContent::privateNotes);
    };
    // Only the private notes in view fade; notes behind the summary (or not
    // yet shown) change at once.
    const bool inView = m_layout.mainContent == MeetingSplitLayout::MainContent::privateNotes;
    // Notes already hidden have nothing to fade out. When the busy time ends they are hidden too,
    // yet may fade in, hence the test for busy.
    if (!animate || !inView || (!m_notes->isVisibleTo(this) && busy)) {
        settle();
        return;
    }
    if (!m_busyEffect) {
        m_busyEffect = new BlurFadeEffect(m_notes);
        m_notes->setGraphicsEffect(m_busyEffect);
    }
    // The starting amount is set before the notes are shown, so they do not flash at full strength
    // for a frame.
    m_busyEffect->setAmount(from);
    m_notes->show();
    m_busyFade = new QVariantAnimation(this);
    m_busyFade->setDuration(int(kBusyFadeSeconds * 1000));
    m_busyFade->setEasingCurve(TimingCurves::revealEaseOut());
    m_busyFade->setStartValue(from);
    m_busyFade->setEndValue(to);
    connect(m_busyFade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (m_busyEffect)
            m_busyEffect->setAmount(value.toDouble());
    });
    connect(m_busyFade, &QVariantAnimation::finished, this, [this, settle] {
        // deleteLater and not delete, because this runs inside the animation's own signal.
        m_busyFade->deleteLater();
        m_busyFade = nullptr;
        settle();
    });
    m_busyFade->start();
}

// Puts the panel into one of three places: the inline strip, the sheet's holder, or the parking
// place, the last possibly after a slide out. relayout calls this on each resize, so a slide under
// way is only repositioned for the new width and not started again.
void MeetingSplitView::placePanel()
{
    const int panelWidth = int(std::lround(m_options.transcriptInlineWidth));
    // The inline panel slides in from the trailing edge and out again with
    // a fade, except when the window crosses the width threshold: then it
    // jumps between inline and the sheet.
    const bool slide = !m_options.reduceMotion && !m_fitsJustChanged && isVisible();
    if (m_layout.showInline) {
        if (m_panel->parentWidget() != m_inlineHost)
            m_panel->setParent(m_inlineHost);
        m_panel->setGeometry(1, 0, panelWidth, height());
        m_panel->show();
        // True for a hidden strip and also for one on its way out, which then turns round from
        // where it is.
        const bool entering = m_inlineHost->isHidden() || m_inlineTarget < 1;
        m_inlineHost->show();
        m_panelShadow->show();
        if (entering && slide) {
            slideInline(1);
        } else if (entering) {
            stopInlineSlide();
            m_inlineTarget = 1;
            setInlineAmount(1);
        } else
            setInlineAmount(m_inlineAmount);
        return;
    }
    if (m_sheetState.shown()) {
        // The sheet takes the panel at once, so a slide still running must not go on moving the
        // strip.
        stopInlineSlide();
        m_inlineHost->hide();
        m_panelShadow->hide();
        // PanelSheetHolder has no Q_OBJECT, so this is a dynamic_cast. Without a holder the panel
        // stays where it is until a later call.
        if (auto* holder = dynamic_cast<PanelSheetHolder*>(m_sheet->content()))
            holder->adopt(m_panel);
        return;
    }
    if (!m_inlineHost->isHidden() && slide && m_panel->parentWidget() == m_inlineHost) {
        // A target of 0 means the strip is already leaving; only its place is brought up to date.
        if (m_inlineTarget > 0)
            slideInline(0);
        else
            setInlineAmount(m_inlineAmount);
        return;
    }
    stopInlineSlide();
    hideInline();
}

void MeetingSplitView::hideInline()
{
    m_inlineHost->hide();
    m_panelShadow->hide();
    m_inlineAmount = 0;
    m_inlineTarget = 0;
    // A panel that has moved on to the sheet is left alone; only one still in the strip is parked.
    if (m_panel->parentWidget() == m_inlineHost) {
        m_panel->hide();
        m_panel->setParent(m_parking);
    }
}

void MeetingSplitView::setInlineAmount(double amount)
{
    // Amount 0 is just outside the trailing edge, 1 fully in place. In a view 1000 wide with a
    // panel of 360 the strip is 361 wide: at 1 it starts at 639, exactly where the main pane ends,
    // and at 0.5 at 819.
    m_inlineAmount = amount;
    const int hostWidth = int(std::lround(m_options.transcriptInlineWidth)) + 1;
    const QRect host(width() - int(std::lround(hostWidth * amount)), 0, hostWidth, height());
    m_inlineHost->setGeometry(host);
    const bool dark = shadowDark(palette());
    // The shadow darkens with the slide: at half way in a light scheme its alpha is 0.06 instead
    // of 0.12.
    m_panelShadow->cast(host, 0, {{blackAt((dark ? 0.35 : 0.12) * amount), 24, QPointF(-10, 0)}});
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(m_inlineHost->graphicsEffect());
    // In place, the panel covers what lies under it: its live updates do
    // not repaint the shadow and the notes beneath.
    m_inlineHost->setAttribute(Qt::WA_OpaquePaintEvent,
                               amount >= 1 && m_inlineHost->palette().color(QPalette::Window).alpha() == 255);
    // At rest the effect is removed, since a widget with a graphics effect is drawn through an
    // intermediate pixmap on each repaint.
    if (amount >= 1) {
        if (fade)
            m_inlineHost->setGraphicsEffect(nullptr);
    } else {
        if (!fade) {
            fade = new QGraphicsOpacityEffect(m_inlineHost);
            m_inlineHost->setGraphicsEffect(fade);
        }
        fade->setOpacity(amount);
    }
}

void MeetingSplitView::stopInlineSlide()
{
    if (m_inlineSlide) {
        m_inlineSlide->stop();
        m_inlineSlide->deleteLater();
        m_inlineSlide = nullptr;
    }
    // A slide stopped half way would otherwise leave the strip half transparent.
    if (m_inlineHost->graphicsEffect())
        m_inlineHost->setGraphicsEffect(nullptr);
}

void MeetingSplitView::slideInline(double target)
{
    if (m_inlineSlide) {
        m_inlineSlide->stop();
        m_inlineSlide->deleteLater();
    }
    m_inlineTarget = target;
    // Sets position and opacity for the starting amount before the first animation step, so a
    // strip just shown does not appear at an old place.
    setInlineAmount(m_inlineAmount);
    m_inlineSlide = new QVariantAnimation(this);
    m_inlineSlide->setDuration(int(kPanelSlideSeconds * 1000));
    m_inlineSlide->setEasingCurve(TimingCurves::revealEaseOut());
    m_inlineSlide->setStartValue(m_inlineAmount);
    m_inlineSlide->setEndValue(target);
    connect(m_inlineSlide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setInlineAmount(value.toDouble()); });
    // Only a slide that reaches its end comes here. After a slide out, hideInline parks the panel;
    // until then it stays in the strip and remains visible.
    connect(m_inlineSlide, &QVariantAnimation::finished, this, [this, target] {
        m_inlineSlide->deleteLater();
        m_inlineSlide = nullptr;
        if (target <= 0)
            hideInline();
        else
            setInlineAmount(1);
    });
    m_inlineSlide->start();
}

void MeetingSplitView::placeGlow()
{
    if (m_layout.showGlow && !m_glow) {
        if (m_glowFactory) {
            m_glow = m_glowFactory(this);
        } else {
            auto* aurora = new AuroraProcessing(this);
            aurora->setUnderlay(m_options.glowUnderlay);
            m_glow = aurora;
        }
        // A factory may return nothing. The view then goes without a glow, and the next placeGlow
        // asks again.
        if (m_glow) {
            bindGlow();
            // Every hit passes through to the panes, also over the glow's
            // own children (a renderer may draw in a child surface, made now
            // or later).
            makeInert(m_glow);
            m_glow->installEventFilter(this);
        }
    }
    if (!m_glow)
        return;
    m_glow->setGeometry(rect());
    m_glow->setVisible(m_layout.showGlow);
}

void MeetingSplitView::placeWritingNotes()
{
    // Between the end of a meeting and its notes the panes are empty and the
    // glow says nothing to someone who cannot see it: a line does.
    if (!m_layout.summaryBusy) {
        if (m_writingNotes)
            m_writingNotes->hide();
        return;
    }
    if (!m_writingNotes) {
        m_writingNotes = new QLabel(tr("Writing the meeting notes. They appear here when ready."), this);
        m_writingNotes->setObjectName(QStringLiteral("meetingWritingNotes"));
        m_writingNotes->setAccessibleName(m_writingNotes->text());
        m_writingNotes->setAlignment(Qt::AlignCenter);
        m_writingNotes->setWordWrap(true);
        m_writingNotes->setAttribute(Qt::WA_TransparentForMouseEvents);
        QFont font = m_writingNotes->font();
        font.setPixelSize(13);
        font.setWeight(QFont::Medium);
        m_writingNotes->setFont(font);
    }
    QPalette quiet = m_writingNotes->palette();
    quiet.setColor(QPalette::WindowText,
                   MeetingStyle::color(MeetingStyle::Color::secondaryText, colorSchemeOf(palette())));
    m_writingNotes->setPalette(quiet);
    const QRect pane = m_main->geometry();
    // The label wraps, so its height depends on the width: a pane 639 wide leaves 575 after 32 on
    // each side. The result centres the text vertically.
    const int height = m_writingNotes->heightForWidth(std::max(1, pane.width() - 64));
    m_writingNotes->setGeometry(pane.x() + 32, pane.center().y() - height / 2, std::max(1, pane.width() - 64), height);
    m_writingNotes->show();
}

void MeetingSplitView::bindGlow()
{
    // A glow from the factory that is not an AuroraView is simply not bound.
    auto* aurora = qobject_cast<AuroraView*>(m_glow.data());
    if (!aurora)
        return;
    // Still while the window moves or resizes; the bloom plays as the notes land.
    const auto follow = [this, aurora] {
        aurora->setPaused(m_model.windowTransitioning());
        aurora->setCompleting(m_model.auroraCompleting());
    };
    // The aurora is the context object, so these connections end with it and the captured pointer
    // is not used afterwards. The direct call takes over the current values.
    connect(&m_model, &MeetingViewModel::windowTransitioningChanged, aurora, follow);
    connect(&m_model, &MeetingViewModel::auroraCompletingChanged, aurora, follow);
    follow();
}

void MeetingSplitView::makeInert(QWidget* widget)
{
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->setFocusPolicy(Qt::NoFocus);
    for (QWidget* child : widget->findChildren<QWidget*>()) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
        child->setFocusPolicy(Qt::NoFocus);
    }
}

bool MeetingSplitView::eventFilter(QObject* watched, QEvent* event)
{
    // ChildAdded can arrive before the child is fully constructed; ChildPolished gives a second
    // chance once it is. makeInert may run repeatedly, as it only sets the same values again.
    if (watched == m_glow && (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished))
        makeInert(m_glow);
    return QWidget::eventFilter(watched, event);
}

QRect MeetingSplitView::paneRect() const
{
    // The notes end above the playback pill: their last line never lies under it.
    const int pillBand = m_layout.showPill ? kPillBottom + kPillHeight + kPillGap : 0;
    return m_main->rect().adjusted(0, 0, 0, -pillBand);
}

void MeetingSplitView::placePill()
{
    // Made when a summary is first ready in review and kept from then on, because the exit motion
    // needs the pill after showPill has turned false.
    if (m_layout.showPill && !m_pillSurface) {
        m_pillShadow = new MeetingSoftShadow(this);
        m_pillSurface = new MeetingPillSurface(this);
        m_pill = new PlaybackPill(m_model);
        m_pill->setReducedMotion(m_options.reduceMotion);
        m_pillSurface->setContent(m_pill);
        m_pillSurface->setAccessibleName(tr("Playback"));
        // The window's own cursor handling (the notes' text cursor) leaves
        // the pill alone.
        m_pillRegion =
            new CursorRegion(m_pillSurface, QCursor(Qt::ArrowCursor), CursorExclusionZone::feeding(m_pillZone));
    }
    if (!m_pillSurface)
        return;
    const int pillWidth = int(std::lround(m_layout.pillWidth));
    // The resting place: centred in the main pane and not in the whole view, so an inline panel
    // shifts it. A pill of 290 in a pane of 639 starts at x = 174.
    m_pillFrame =
        QRect((m_main->width() - pillWidth) / 2, height() - kPillBottom - kPillHeight, pillWidth, kPillHeight);
    m_pillMotion.setShown(m_layout.showPill, motionClockNow(), m_options.reduceMotion);
    applyPillLook();
}

void MeetingSplitView::applyPillLook()
{
    // One reading of the clock serves the whole step, so presence, movement and look belong to the
    // same moment.
    const double now = motionClockNow();
    if (!m_pillSurface || !m_pillMotion.isPresent(now)) {
        m_pillTimer.stop();
        if (m_pillSurface) {
            m_pillSurface->hide();
            m_pillShadow->hide();
        }
        // An empty frame gives the area back to the text cursor once the pill is gone.
        m_pillZone->setFrameInWindow({});
        return;
    }
    // Settled: exactly at rest, not a spring's last thousandth away from it.
    const bool moving = m_pillMotion.isAnimating(now);
    const MeetingPillMotion::Look look = moving ? m_pillMotion.lookAt(now) : MeetingPillMotion::Look{};
    // The pulse and the lift scale about the centre; the entrance and the
    // exit about the bottom edge, and move the pill down.
    const QRectF base(m_pillFrame);
    QRectF frame(0, 0, base.width() * look.scale, base.height() * look.scale);
    frame.moveCenter(base.center());
    // The bottom edge is taken after the first scaling and serves as the anchor for the second. A
    // frame from 100 to 140 with entranceScale 0.9 and offsetY 10 becomes 36 high and centred at
    // 140 - 18 + 10 = 132, so it runs from 114 to 150: the old bottom moved down by 10.
    const double bottom = frame.bottom();
    frame.setSize(frame.size() * look.entranceScale);
    frame.moveCenter(QPointF(base.center().x(), bottom - frame.height() / 2 + look.offsetY));
    m_pillSurface->setGeometry(
        moving ? QRect(qRound(frame.x()), qRound(frame.y()), qRound(frame.width()), qRound(frame.height()))
               : m_pillFrame);
    // The shadow is a separate widget that the pill's effect does not reach, so its alpha follows
    // the opacity here: 0.14 becomes 0.07 at half opacity.
    auto shade = [&look](double alpha) { return blackAt(alpha * look.opacity); };
    m_pillShadow->cast(m_pillSurface->geometry(), m_pillSurface->height() / 2.0,
                       {{shade(0.04), 6, QPointF(0, 1)}, {shade(0.14), 20, QPointF(0, 8)}});
    if (look.opacity < 1) {
        if (!m_pillEffect) {
            m_pillEffect = new BlurFadeEffect(m_pillSurface);
            m_pillSurface->setGraphicsEffect(m_pillEffect);
        }
        // The effect counts the other way: an opacity of 0.25 is an amount of 0.75.
        m_pillEffect->setAmount(1 - look.opacity);
    } else if (m_pillEffect) {
        m_pillSurface->setGraphicsEffect(nullptr);
        // The effect was deleted by its removal above; the next fade makes a new one.
        m_pillEffect = nullptr;
    }
    m_pillSurface->show();
    m_pillShadow->show();
    // The timer runs only while something moves, and each tick comes back here to decide whether
    // another is needed.
    if (moving) {
        if (!m_pillTimer.isActive())
            m_pillTimer.start();
    } else {
        m_pillTimer.stop();
    }
}

void MeetingSplitView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void MeetingSplitView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // As with showSpeakers, the layout is stored before the sheet is told, so a first showing is
    // not taken for a crossing of the width threshold.
    m_layout = computeLayout();
    updateSheet(MeetingSheetState::Event::shown);
    relayout();
}

void MeetingSplitView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The strip's shadow and its opaque flag depend on the palette and are set again by
    // placePanel; the writing line needs its text colour. Before the first relayout the parts
    // these steps use may not exist.
    if (event->type() == QEvent::PaletteChange && m_laidOut) {
        placePanel();
        placeWritingNotes();
    }
}

} // namespace velm
