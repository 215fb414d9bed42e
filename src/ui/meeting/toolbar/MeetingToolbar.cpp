/*
 * Runs the meeting window's top bar, from the window buttons and recording controls to the centred
 * status and the template, share and More controls. The model's signals lead to refresh, which
 * derives m_layout from the model, updates the controls and has relayout place them; the bar
 * itself paints just the divider and the status text. User actions go to the model or out through
 * the callbacks in m_ports, which may be unset. A single-shot timer keeps a running clock current,
 * and the open questions are folded into one modal state.
 */
#include "ui/meeting/toolbar/MeetingToolbar.h"

#include "history/RecordingMetadata.h"
#include "input/PasteClipboard.h"
#include "meeting/notes/MeetingTemplateManager.h"
#include "ui/history/DeleteConfirmation.h"
#include "ui/kit/GlassIconButton.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/NativeWindowButtons.h"
#include "ui/kit/QuestionBox.h"
#include "ui/kit/TimingCurves.h"
#include "ui/meeting/MeetingStyle.h"
#include "ui/meeting/MeetingViewModel.h"
#include "ui/meeting/MiniWaveform.h"
#include "ui/meeting/toolbar/MeetingActionsButton.h"
#include "ui/meeting/toolbar/MeetingCloseButton.h"
#include "ui/meeting/toolbar/MeetingMenuButtonAccessible.h"
#include "ui/meeting/toolbar/MeetingMenuContent.h"
#include "ui/meeting/toolbar/MeetingShareButton.h"
#include "ui/meeting/toolbar/MeetingShareDraftBuilder.h"
#include "ui/meeting/toolbar/MeetingTemplateButton.h"
#include "ui/meeting/toolbar/MeetingTemplateMenu.h"
#include "ui/meeting/toolbar/MeetingToolbarMenu.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/panel/PanelEnvironment.h"

#include <QGraphicsOpacityEffect>
#include <QHideEvent>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QVariantAnimation>

#include <algorithm>

namespace velm {

namespace {

constexpr qreal kCornerRadius = 24; // the meeting windows round their content by 24 points
constexpr int kButton = 28;
constexpr int kGroupSpacing = 8;
constexpr int kTrailingSpacing = 16;
// The clock label's tick comes this long after a whole second of the recording,
// so the second has turned when it is read.
constexpr int kTickLateMs = 15;
/// The tour's template list: 20 points right of and 14 below the button's top trailing corner.
constexpr qreal kPresentationListOffsetX = 20;
constexpr qreal kPresentationListOffsetY = 14;
constexpr qreal kPresentationListMaxHeight = 150;
constexpr int kPresentationListFadeMs = 150;

GlassIconButton* makeControl(const QString& symbol, const QString& label, QWidget* parent)
{
    auto* button = new GlassIconButton(symbol, label, GlassIconButton::LabelEdge::none, parent);
    button->circle()->setIconSize(11);
    button->circle()->setAccessibleName(label);
    button->setToolTip(label);
    return button;
}

// Changes a control in place, so its connections and the keyboard focus survive when Pause turns
// into Resume.
void setControl(GlassIconButton* button, const QString& symbol, const QString& label)
{
    button->circle()->setSystemImage(symbol);
    KitAccessibility::setName(button->circle(), label);
    button->setToolTip(label);
}

} // namespace

MeetingToolbar::MeetingToolbar(MeetingViewModel& model, MeetingToolbarPorts ports, MeetingTemplateManager* templates,
                               const MeetingPillWaveform* levels, QWidget* parent)
    : WidgetBase(parent), m_model(model), m_ports(std::move(ports)), m_templates(templates)
{
    // Equal minimum and maximum fix the height and leave the width free.
    setMinimumHeight(int(MeetingToolbarLayout::kHeight));
    setMaximumHeight(int(MeetingToolbarLayout::kHeight));
    m_nativeButtons =
        new NativeWindowButtons({NativeWindowButtons::Kind::close, NativeWindowButtons::Kind::minimize}, this);
    // The keyboard reaches the window's own close and minimise dots.
    m_nativeButtons->setButtonsFocusable(true);
    // While recording, the window controller puts its own minimise button here.
    m_minimiseSlot = new QWidget(this);
    m_minimiseSlot->setFixedSize(NativeWindowButtons::kButtonWidth, NativeWindowButtons::buttonHeight());
    m_closeButton = new MeetingCloseButton(this);
    m_presentationMinimise = new NativeWindowButtons({NativeWindowButtons::Kind::minimize}, this);
    // The mouse passes through this one, so a click at its place goes to what lies beneath it.
    m_presentationMinimise->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_end = makeControl(QStringLiteral("stop.fill"), tr("End recording"), this);
    m_pause = makeControl(QStringLiteral("pause.fill"), tr("Pause recording"), this);
    m_discard = makeControl(QStringLiteral("trash.fill"), tr("Discard this recording"), this);
    // Without a source of levels there is no waveform, which is why later code tests m_waveform
    // before using it.
    if (levels) {
        m_waveform = new MiniWaveform(model, *levels, this);
        if (m_ports.followLevels)
            m_ports.followLevels(m_waveform, [waveform = m_waveform] { waveform->refresh(); });
    }
    registerMeetingMenuButtonAccessibility();
    m_templateButton = new MeetingTemplateButton(this);
    m_share = new MeetingShareButton(this);
    m_actions = new MeetingActionsButton(this);
    m_transcript = makeControl(QStringLiteral("sidebar.right"), tr("Transcript"), this);

    connect(m_end, &GlassIconButton::clicked, this, &MeetingToolbar::requestStopConfirmation);
    connect(m_pause, &GlassIconButton::clicked, this, [this] { m_model.togglePause(); });
    connect(m_discard, &GlassIconButton::clicked, this, &MeetingToolbar::requestDiscardConfirmation);
    connect(m_transcript, &GlassIconButton::clicked, this, [this] { m_model.toggleSpeakers(); });
    connect(m_share, &QAbstractButton::clicked, this, &MeetingToolbar::shareSummary);
    // Needs the template and More buttons made above, and has to run before refresh at the end,
    // which uses m_templateMenu.
    setUpMenus();

    // Each of these signals works the whole bar out again, so a new input to the layout, the
    // controls or the status needs its signal in this list.
    for (auto signal : {&MeetingViewModel::phaseChanged, &MeetingViewModel::isRecordingPausedChanged,
                        &MeetingViewModel::reviewRecordingChanged, &MeetingViewModel::sessionChanged,
                        &MeetingViewModel::sessionNotesChanged, &MeetingViewModel::recordingStartedAtChanged,
                        &MeetingViewModel::windowTransitioningChanged, &MeetingViewModel::displayedTemplateKeyChanged,
                        &MeetingViewModel::summaryStatusChanged, &MeetingViewModel::lockedChanged,
                        &MeetingViewModel::isStreamingSummaryChanged, &MeetingViewModel::regenerationIDChanged})
        connect(&m_model, signal, this, &MeetingToolbar::refresh);
    // The picker's state changes nothing on the bar itself, so it bypasses refresh.
    connect(&m_model, &MeetingViewModel::presentationTemplatePickerOpenChanged, this,
            &MeetingToolbar::syncPresentationList);
    connect(&m_model, &MeetingViewModel::stopConfirmationRequestChanged, this,
            &MeetingToolbar::requestStopConfirmation);
    connect(&m_model, &MeetingViewModel::pendingSpeakerMergeChanged, this, &MeetingToolbar::syncModalPresented);
    // Only the status text changes every second, and only while recording:
    // the tick comes just after each whole second of the recording.
    m_tick.setSingleShot(true);
    // A coarse timer may be off by five per cent, about 50 ms here. That is more than the 15 ms
    // allowed for lateness, so a tick could come before the second has turned.
    m_tick.setTimerType(Qt::PreciseTimer);
    // A tick does not lay the bar out again, so the current rectangle stands for the old one and a
    // repaint follows only if the text or style changed. Arming the timer anew from the actual
    // time keeps delays from adding up. The chain ends when the status stops ticking, and refresh
    // starts it again.
    connect(&m_tick, &QTimer::timeout, this, [this] {
        const MeetingToolbarStatus shown = status();
        repaintStatusIfChanged(m_statusRect.toAlignedRect(), shown);
        if (shown.ticks)
            scheduleTick();
    });
    refresh();
}

MeetingToolbar::~MeetingToolbar()
{
    // The tour's lists live in the window, outside this widget, and read
    // the drag state this toolbar owns.
    delete m_presentationList.data();
    // A list that finished its fade has deleted itself and left a null pointer here, which delete
    // accepts.
    for (const QPointer<MeetingMenuContent>& leaving : std::as_const(m_leavingLists))
        delete leaving.data();
}

QSize MeetingToolbar::sizeHint() const
{
    return {900, int(MeetingToolbarLayout::kHeight)};
}

QDateTime MeetingToolbar::now() const
{
    return m_ports.now ? m_ports.now() : QDateTime::currentDateTimeUtc();
}

MeetingToolbarStatus MeetingToolbar::status() const
{
    MeetingToolbarStatus::Inputs in;
    in.isLive = m_model.isLive();
    in.phase = m_model.phase();
    in.recordingStartedAt = m_model.recordingStartedAt();
    in.windowTransitioning = m_model.windowTransitioning();
    // One line in the centre of the bar shows far less than this; measuring
    // a title of a megabyte took the window seconds.
    constexpr qsizetype kLongestStatusName = 300;
    const QString& name = m_model.session().name;
    if (name.size() > kLongestStatusName) {
        // A cut between the two halves of a surrogate pair would leave a broken character. If the
        // 300th unit is a high surrogate, the cut comes after 299.
        const qsizetype end = name.at(kLongestStatusName - 1).isHighSurrogate() ? kLongestStatusName - 1
                                                                                 : kLongestStatusName;
        in.sessionName = name.left(end) + QChar(0x2026);
    } else {
        in.sessionName = name;
    }
    in.sessionDuration = m_model.session().duration;
    in.revealedTime = m_model.revealedTime();
    return MeetingToolbarStatus::forState(in, now());
}

// Waits for the rest of the current second and a little more: 2300 ms into the recording it waits
// 1000 − 300 + 15 = 715 ms and fires at 3015. Without a start time, or with one in the future, the
// wait is 1015 ms.
void MeetingToolbar::scheduleTick()
{
    const std::optional<QDateTime>& started = m_model.recordingStartedAt();
    const qint64 elapsed = started ? started->msecsTo(now()) : 0;
    const qint64 intoSecond = elapsed > 0 ? elapsed % 1000 : 0;
    m_tick.start(int(1000 - intoSecond + kTickLateMs));
}

// Expects m_statusRect to hold the new rectangle already and `before` the one last drawn in. Both
// are repainted together, since text that moved or shrank must also be cleared from its old place.
void MeetingToolbar::repaintStatusIfChanged(const QRect& before, const MeetingToolbarStatus& shown)
{
    const QRect after = m_statusRect.toAlignedRect();
    if (after == before && shown.text == m_shownStatusText && shown.style == m_shownStatusStyle)
        return;
    m_shownStatusText = shown.text;
    m_shownStatusStyle = shown.style;
    update(before | after);
}

void MeetingToolbar::refresh()
{
    // Taken before the layout is replaced and relayout moves the rectangle; the comparison at the
    // end needs the old values.
    const QRect statusBefore = m_statusRect.toAlignedRect();
    const MeetingToolbarCentre centreBefore = m_layout.centre;
    MeetingToolbarLayout::Inputs in;
    in.phase = m_model.phase();
    in.isLive = m_model.isLive();
    in.isPresentationOnly = m_model.isPresentationOnly();
    in.hasReviewRecording = m_model.reviewRecording().has_value();
    // An unset callback counts as no summary mode.
    in.hasSummaryMode = m_ports.hasSummaryMode && m_ports.hasSummaryMode();
    in.isRecordingPaused = m_model.isRecordingPaused();
    m_layout = MeetingToolbarLayout::forState(in);

    const bool paused = m_layout.resumeControl;
    setControl(m_pause, paused ? QStringLiteral("play.fill") : QStringLiteral("pause.fill"),
               paused ? tr("Resume recording") : tr("Pause recording"));

    std::optional<MeetingTemplate> found;
    // The default summary has no template to look up. Without a manager `found` stays empty too,
    // and display falls back to the name stored with the recording.
    if (const auto& key = m_model.displayedTemplateKey(); key && !key->isEmpty() && m_templates)
        found = m_templates->templateForKey(*key);
    QString stored;
    if (const auto& recording = m_model.reviewRecording(); recording && recording->metadata)
        stored = recording->metadata->templateName.value_or(QString());
    const auto display = MeetingTemplateMenu::display(m_model.displayedTemplateKey(), found, stored);
    // This enables or disables the button by the busy flag alone, so the setEnabled call with
    // canChangeTemplate has to come after it.
    m_templateButton->setTemplate(display.icon, display.name, m_model.isSummaryBusy());
    // While the meeting's notes are being written the template menu refuses
    // to open. Notes being written again give way to a template chosen: the
    // button stays dimmed but opens the menu.
    m_templateButton->setEnabled(m_model.canChangeTemplate());
    m_templateMenu->setEnabled(m_model.canChangeTemplate());
    m_share->setEnabled(MeetingShareDraftBuilder::canShare(m_model.summaryStatus(), m_model.session()));

    const MeetingToolbarStatus shown = status();
    // A timer already running is left alone. Started again 5 ms after a second has turned, it
    // would wait 1010 ms and miss the tick due 10 ms later.
    if (!shown.ticks)
        m_tick.stop();
    else if (!m_tick.isActive())
        scheduleTick();
    relayout();
    // The bar's own pixels are the divider and the status; the controls on
    // it repaint themselves.
    if (m_layout.centre != centreBefore)
        update();
    else
        repaintStatusIfChanged(statusBefore, shown);
}

// Places the widgets for the current m_layout and width without working the layout out again, so a
// resize can call it directly. The leading group comes first, then the trailing one, because the
// centre gets its width from what both have taken.
void MeetingToolbar::relayout()
{
    const MeetingToolbarLayout& l = m_layout;
    const qreal inset = MeetingToolbarLayout::inset(kCornerRadius);
    const qreal midline = inset + 14; // the row's centre line
    // The window buttons' top edge is 15 points down, whatever their height.
    const int buttonsTop = 15;
    // A hidden widget keeps its old position, since it is placed anew when it is next shown.
    const auto place = [](QWidget* widget, bool shown, int x, int y) {
        widget->setVisible(shown);
        if (shown)
            widget->move(x, y);
    };
    int x = int(MeetingToolbarLayout::kWindowButtonsLeft);
    const bool native = l.windowButtons == MeetingToolbarWindowButtons::desktop;
    const bool presentation = l.windowButtons == MeetingToolbarWindowButtons::presentationCloseAndMinimise;
    const bool slot = l.windowButtons == MeetingToolbarWindowButtons::minimiseOnly;
    place(m_nativeButtons, native, x, buttonsTop);
    m_nativeButtons->resize(m_nativeButtons->sizeHint());
    place(m_minimiseSlot, slot, x, buttonsTop);
    // The offsets take the widget's own margins out again, so that the glyph and not the widget's
    // edge starts at x.
    place(m_closeButton, presentation, x - MeetingCloseButton::kSideMargin,
          buttonsTop - MeetingCloseButton::kVerticalMargin);
    m_presentationMinimise->resize(m_presentationMinimise->sizeHint());
    place(m_presentationMinimise, presentation, x + MeetingCloseButton::kGlyph + kGroupSpacing, buttonsTop);
    // Moves x past the window buttons in use, so the recording controls start 8 points after them.
    if (native)
        x += m_nativeButtons->width();
    else if (slot)
        x += m_minimiseSlot->width();
    else
        x += MeetingCloseButton::kGlyph + kGroupSpacing + m_presentationMinimise->width();

    // The recording controls follow the window buttons.
    int controlsX = x + kGroupSpacing;
    const int controlsTop = int(midline - kButton / 2.0);
    const int leadingStart = controlsX;
    // A control that is not shown takes no room, so the others close up.
    for (GlassIconButton* control : {m_end, m_pause, m_discard}) {
        const bool shown = l.recordingControls && (control != m_discard || l.discardControl);
        control->resize(kButton, kButton);
        place(control, shown, controlsX, controlsTop);
        // Without interaction the controls let the mouse through but keep their normal look, which
        // disabling them would change.
        control->setAttribute(Qt::WA_TransparentForMouseEvents, !l.interactive);
        if (shown)
            controlsX += kButton + kGroupSpacing;
    }
    // The gap after the last control does not count: three controls advance by 3 × 36 = 108 and
    // are 100 wide.
    m_leadingWidth = l.recordingControls ? controlsX - kGroupSpacing - leadingStart : 0;

    // The trailing group, right to left: the transcript button, then Share
    // and More 8 points apart, 16 points before it.
    const int trailingRight = width() - int(inset);
    int right = trailingRight;
    m_transcript->resize(kButton, kButton);
    place(m_transcript, l.transcriptButton, right - kButton, controlsTop);
    if (l.transcriptButton)
        right -= kButton + kTrailingSpacing;
    const int margin = MeetingActionsButton::kHitMargin;
    // The widget reaches past its 28 visible points by the hit margin on each side. Moving it out
    // by that margin lines the visible part up with its neighbours.
    place(m_actions, l.shareAndMore, right - kButton - margin, controlsTop - margin);
    if (l.shareAndMore)
        right -= kButton;
    // Share needs both the layout's consent and a window that can show the sheet; without it More
    // stands alone.
    const bool share = l.shareAndMore && m_ports.showsShareSheet;
    place(m_share, share, right - kGroupSpacing - m_share->width(), controlsTop);
    if (share)
        right -= kGroupSpacing + m_share->width();
    if (l.shareAndMore)
        right -= kTrailingSpacing;
    // `right` has also passed the spacing after the last group, which is taken off here. With all
    // three buttons and a Share 60 wide it has moved 28 + 16 + 28 + 8 + 60 + 16 = 156, so the
    // width is 140.
    m_trailingWidth = right < trailingRight ? trailingRight - right - kTrailingSpacing : 0;
    for (QWidget* widget :
         {static_cast<QWidget*>(m_transcript), static_cast<QWidget*>(m_actions), static_cast<QWidget*>(m_share)})
        widget->setAttribute(Qt::WA_TransparentForMouseEvents, !l.interactive);

    // The centre, never under either group.
    const qreal centreWidth = MeetingToolbarLayout::centreWidth(width(), m_leadingWidth, m_trailingWidth);
    const QPointF centre = MeetingToolbarLayout::centreCentre(width(), inset);
    m_centreRect = QRectF(centre.x() - centreWidth / 2, centre.y() - kButton / 2.0, centreWidth, kButton);

    const QString text = status().text;
    // The extra point leaves room for rounding, so a text that fits is not elided.
    const qreal textWidth = QFontMetricsF(statusFont(status().style)).horizontalAdvance(text) + 1;
    const bool waveform = m_waveform && l.centre == MeetingToolbarCentre::recordingStatus;
    const bool templateButton = l.centre == MeetingToolbarCentre::reviewStatus && m_model.reviewRecording();
    // The room for the waveform and the template button, each with its gap to the text.
    const qreal extras = (waveform ? m_waveform->sizeHint().width() + kGroupSpacing : 0) +
                         (templateButton ? m_templateButton->width() + kGroupSpacing : 0);
    // The text and its companions are centred as one group, and the text alone gives way when room
    // is short. With 300 points of centre, a text of 320 and extras of 54, the text gets 246.
    const qreal groupWidth = std::min(centreWidth, textWidth + extras);
    qreal gx = centre.x() - groupWidth / 2;
    if (m_waveform) {
        m_waveform->setVisible(waveform);
        if (waveform) {
            m_waveform->resize(m_waveform->sizeHint());
            m_waveform->move(int(gx), int(midline - m_waveform->height() / 2.0));
            gx += m_waveform->width() + kGroupSpacing;
        }
    }
    // When the extras alone exceed the centre, the text's width ends at zero, and paintEvent then
    // draws no status.
    const qreal available = std::max<qreal>(0, groupWidth - extras);
    m_statusRect = QRectF(gx, m_centreRect.top(), available, kButton);
    gx += available + (templateButton ? kGroupSpacing : 0);
    // The button is hidden when the centre cannot hold the extras, as it would reach out of the
    // centre otherwise.
    place(m_templateButton, templateButton && centreWidth >= extras, int(gx),
          int(midline - m_templateButton->height() / 2.0));
    m_templateButton->setAttribute(Qt::WA_TransparentForMouseEvents, !l.interactive);
    // The tour's list hangs from the template button, so it has to follow each move and each
    // change of visibility.
    syncPresentationList();
}

// relayout measures with this font and paintEvent draws with it; a different font in either would
// make the text too wide or too narrow for its rectangle.
QFont MeetingToolbar::statusFont(MeetingToolbarStatus::Style style) const
{
    if (style == MeetingToolbarStatus::Style::timestamp)
        return MeetingStyle::font(MeetingStyle::Font::timestamp);
    QFont title = font();
    title.setPixelSize(13);
    title.setWeight(QFont::Medium);
    return title;
}

void MeetingToolbar::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const ColorScheme scheme = colorSchemeOf(palette());
    painter.fillRect(QRectF(0, MeetingToolbarLayout::kDividerY, width(), 1),
                     MeetingStyle::color(MeetingStyle::Color::toolbarDivider, scheme));
    // No width is left for the text, or the layout has no centre, so the divider is all there is.
    if (m_layout.centre == MeetingToolbarCentre::nothing || m_statusRect.width() <= 0)
        return;
    // Painted beneath a control or the level bars, the status stays as it
    // was drawn: it is not worked out, measured and elided again.
    if (!event->region().intersects(m_statusRect.toAlignedRect()))
        return;
    const MeetingToolbarStatus current = status();
    // Remembers what is being drawn, so that repaintStatusIfChanged does not ask for the same
    // picture again.
    m_shownStatusText = current.text;
    m_shownStatusStyle = current.style;
    const QFont font = statusFont(current.style);
    QColor colour;
    if (current.style == MeetingToolbarStatus::Style::reviewTitle) {
        colour = palette().windowText().color();
        colour.setAlphaF(0.68f);
    } else {
        colour = MeetingStyle::color(MeetingStyle::Color::tertiaryText, scheme);
    }
    painter.setFont(font);
    painter.setPen(colour);
    // relayout may have given the text less room than it needs; the end is replaced by an ellipsis
    // then.
    const QString text = QFontMetricsF(font).elidedText(current.text, Qt::ElideRight, m_statusRect.width());
    painter.drawText(m_statusRect, Qt::AlignVCenter | Qt::AlignHCenter | Qt::TextSingleLine, text);
}

void MeetingToolbar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void MeetingToolbar::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // The menus and the tour's list go with the bar.
    m_templateMenu->close();
    m_actionsMenu->close();
    // After an ordinary hide isVisible() is already false at this point, so this call takes the
    // list away.
    syncPresentationList();
    // A spontaneous hide comes from the window system, as when the window is minimised, and leaves
    // the modal state as it is. Otherwise the window is told that nothing is modal any more.
    if (!event->spontaneous() && m_modalPresented && m_ports.setModalPresented) {
        m_modalPresented = false;
        m_ports.setModalPresented(false);
    }
}

void MeetingToolbar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The list also depends on the bar being visible, so a picker that is open in the model gets
    // its list now.
    syncPresentationList();
    // The "More" menu names the agent it hands off to: detect them afresh.
    if (!event->spontaneous() && !m_model.isPresentationOnly() && m_ports.refreshAgents)
        m_ports.refreshAgents();
}

// Marks a question as open for as long as its box is up. The flag has to be a member of this
// toolbar, because the pointer is written through when the box finishes; with the toolbar as
// context, the connection ends together with it.
void MeetingToolbar::showDialogue(QMessageBox* box, bool* flag)
{
    *flag = true;
    m_dialogue = box;
    syncModalPresented();
    connect(box, &QMessageBox::finished, this, [this, flag] {
        *flag = false;
        syncModalPresented();
    });
}

void MeetingToolbar::requestStopConfirmation()
{
    // Both the button and the model can ask for this, and a second request while the question is
    // open is dropped.
    if (m_showStop)
        return;
    // Ending takes a deliberate choice: a Return or Space typed for the
    // notes while this comes up keeps the meeting going.
    QMessageBox* box = askBeforeDestroying(
        this, tr("End the recording?"), tr("This stops the meeting and generates the summary."), tr("End recording"),
        [this] { endRecording(); }, QMessageBox::AcceptRole);
    showDialogue(box, &m_showStop);
}

void MeetingToolbar::requestDiscardConfirmation()
{
    if (m_showDiscard)
        return;
    QMessageBox* box = askBeforeDestroying(this, tr("Discard this recording?"),
                                           tr("The audio and transcript are deleted. This can't be undone."),
                                           tr("Discard recording"), [this] { discardRecording(); });
    showDialogue(box, &m_showDiscard);
}

void MeetingToolbar::requestDeleteConfirmation()
{
    const auto recording = m_model.reviewRecording();
    if (!recording || m_showDelete)
        return;
    // The recording is captured by value, so the answer applies to the one asked about even if the
    // model shows another by then.
    QMessageBox* box = confirmRecordingDeletion(this, [this, recording = *recording] {
        if (m_ports.deleteRecording)
            m_ports.deleteRecording(recording);
    });
    showDialogue(box, &m_showDelete);
}

// The tour's window ends nothing, a live meeting is stopped through its port, and in the remaining
// case the model finishes the recording itself.
void MeetingToolbar::endRecording()
{
    if (m_model.isPresentationOnly())
        return;
    if (m_model.isLive()) {
        if (m_ports.stopLiveMeeting)
            m_ports.stopLiveMeeting();
        return;
    }
    m_model.finishLocalRecording();
}

void MeetingToolbar::discardRecording()
{
    // Asked again after the confirmation, since the meeting may have ended while the question was
    // open.
    if (m_model.isPresentationOnly() || !m_model.isLive())
        return;
    if (m_ports.discardLiveMeeting)
        m_ports.discardLiveMeeting();
}

// Three questions and a pending speaker merge make up one state, and only its changes are
// reported. Closing one of them while another is open therefore sends nothing.
void MeetingToolbar::syncModalPresented()
{
    const bool presented = m_showStop || m_showDiscard || m_showDelete || m_model.pendingSpeakerMerge().has_value();
    if (presented == m_modalPresented)
        return;
    m_modalPresented = presented;
    if (m_ports.setModalPresented)
        m_ports.setModalPresented(presented);
}

void MeetingToolbar::performAction(MeetingToolbarAction action)
{
    switch (action) {
    case MeetingToolbarAction::copySummary:
    case MeetingToolbarAction::copyTranscript: {
        const QString text = action == MeetingToolbarAction::copySummary ? m_model.session().summaryText()
                                                                         : m_model.session().labelledTranscript();
        // An empty text leaves what the user had on the clipboard.
        if (!text.isEmpty() && m_ports.clipboard)
            m_ports.clipboard->setString(text, false);
        return;
    }
    case MeetingToolbarAction::info:
        // The tab is set before the panel is shown, so the panel comes up on it.
        m_model.setTranscriptPanelTab(TranscriptPanelTab::info);
        m_model.setShowSpeakers(true);
        return;
    case MeetingToolbarAction::deleteRecording: requestDeleteConfirmation(); return;
    case MeetingToolbarAction::askAgent: {
        const auto recording = m_model.reviewRecording();
        // Worked out at the moment of choice and not taken from the row, because the agents can
        // change while the menu is open.
        const auto agent = MeetingActionsMenu::agentForHandOff(preferredAgent(), agentState());
        if (agent && recording) {
            if (m_ports.handOff)
                m_ports.handOff(*recording, *agent);
        } else if (m_ports.openAgentSettings) {
            // No usable agent: the settings' meetings page, at its agents.
            m_ports.openAgentSettings();
        }
        return;
    }
    }
}

MeetingActionsMenu::Agents MeetingToolbar::agentState() const
{
    return m_ports.agents ? m_ports.agents() : MeetingActionsMenu::Agents{};
}

QString MeetingToolbar::preferredAgent() const
{
    return m_ports.preferredAgent ? m_ports.preferredAgent() : QString();
}

void MeetingToolbar::setUpMenus()
{
    PanelEnvironment& panels = m_ports.panels ? *m_ports.panels : PanelEnvironment::shared();
    m_templateMenu =
        new MeetingToolbarMenu(m_templateButton, MeetingToolbarMenu::Placement::leadingEdge, panels, 0, this);
    // Asked when the menu is about to open, so the answer follows the model at that time.
    m_templateMenu->canOpen = [this] { return m_model.canChangeTemplate(); };
    m_templateMenu->makeContent = [this](PickerDragState& drag) { return makeTemplateMenu(drag, false); };
    // Every choice arrives as the row's key, so the templates and the commands share one path,
    // which chooseTemplateRow divides.
    m_templateMenu->choose = [this](const QVariant& key) { chooseTemplateRow(key.toString()); };
    connect(m_templateMenu, &MeetingToolbarMenu::openChanged, m_templateButton, &MeetingTemplateButton::setMenuOpen);
    connect(m_templateMenu, &MeetingToolbarMenu::pressedChanged, m_templateButton, &MeetingTemplateButton::setHeld);
    connect(m_templateButton, &QAbstractButton::clicked, this, [this] {
        // The tour's window shows its list inside the window instead.
        if (m_model.isPresentationOnly())
            m_model.setPresentationTemplatePickerOpen(!m_model.presentationTemplatePickerOpen());
        else
            m_templateMenu->toggle();
    });

    m_actionsMenu = new MeetingToolbarMenu(m_actions, MeetingToolbarMenu::Placement::centredInScreen, panels,
                                           MeetingActionsButton::kHitMargin, this);
    // Asks for the agents at the opening; what is found later can still reach the open menu
    // through agentsChanged.
    m_actionsMenu->aboutToOpen = [this] {
        if (m_ports.refreshAgents)
            m_ports.refreshAgents();
    };
    m_actionsMenu->makeContent = [this](PickerDragState& drag) { return makeActionsMenu(drag); };
    m_actionsMenu->choose = [this](const QVariant& action) { performAction(action.value<MeetingToolbarAction>()); };
    connect(m_actionsMenu, &MeetingToolbarMenu::openChanged, m_actions, &MeetingActionsButton::setMenuOpen);
    connect(m_actionsMenu, &MeetingToolbarMenu::pressedChanged, m_actions, &MeetingActionsButton::setHeld);
    connect(m_actionsMenu, &MeetingToolbarMenu::hoveredChanged, m_actions, &MeetingActionsButton::setHovered);
    connect(m_actions, &QAbstractButton::clicked, m_actionsMenu, &MeetingToolbarMenu::toggle);
}

// The drag state is taken by reference and has to outlive the content. `presentation` builds the
// tour's version, which has no commands and a limited height.
MeetingMenuContent* MeetingToolbar::makeTemplateMenu(PickerDragState& dragState, bool presentation)
{
    const QList<MeetingTemplate> starred = m_templates ? m_templates->starredTemplates() : QList<MeetingTemplate>{};
    // The tour's list offers the templates alone, none of the commands.
    const MeetingTemplateMenu::Commands commands =
        presentation ? MeetingTemplateMenu::Commands{} : m_ports.templateCommands;
    const auto rows = MeetingTemplateMenu::rows(starred, m_model.displayedTemplateKey(), commands);
    std::optional<qreal> plateHeight;
    // The extra row is the default summary, which comes before the starred templates. A list that
    // would be higher than 150 points stays at 150.
    if (presentation)
        plateHeight = std::min(kPresentationListMaxHeight, (starred.size() + 1) * MeetingMenuContent::kRowHeight + 5);
    return new MeetingMenuContent(MeetingMenuContent::entries(rows), dragState, tr("Templates"), plateHeight);
}

MeetingMenuContent* MeetingToolbar::makeActionsMenu(PickerDragState& dragState)
{
    const auto agent = MeetingActionsMenu::agentForHandOff(preferredAgent(), agentState());
    const bool infoSelected = m_model.transcriptPanelTab() == TranscriptPanelTab::info;
    // Tests the same text that performAction copies, so the row is not offered for a copy that
    // would do nothing.
    const bool copyEnabled = !m_model.session().summaryText().isEmpty();
    return new MeetingMenuContent(
        MeetingMenuContent::entries(MeetingActionsMenu::rows(agent, infoSelected, copyEnabled)), dragState, tr("More"));
}

void MeetingToolbar::agentsChanged()
{
    // There may be no open menu to update; the next one is built with the current agents.
    MeetingMenuContent* content = m_actionsMenu->content();
    if (!content || content->rowCount() == 0)
        return;
    // Only the agent row follows; the other rows keep what they showed at the opening.
    const auto agent = MeetingActionsMenu::agentForHandOff(preferredAgent(), agentState());
    // The two false values do not show, since only the first row is used. This relies on the agent
    // row being first both in rows and in the menu.
    const auto rows = MeetingActionsMenu::rows(agent, false, false);
    content->setEntry(0, MeetingMenuContent::entries(rows).first());
}

// The command keys are sorted out first; what remains is a template's key, or the empty key for
// the default summary.
void MeetingToolbar::chooseTemplateRow(const QString& key)
{
    if (key == QLatin1String(MeetingTemplateMenu::kRegenerateKey)) {
        m_model.summary().regenerateSummary();
        return;
    }
    if (key == QLatin1String(MeetingTemplateMenu::kViewTemplatesKey) ||
        key == QLatin1String(MeetingTemplateMenu::kNewTemplateKey)) {
        // Set before the editor is shown, so that it already knows on opening whether to start a
        // new template.
        m_model.setTemplatesEditorCreatesNew(key == QLatin1String(MeetingTemplateMenu::kNewTemplateKey));
        m_model.setShowingTemplatesEditor(true);
        return;
    }
    m_model.summary().selectTemplate(MeetingTemplateMenu::choiceForKey(key));
}

void MeetingToolbar::shareSummary()
{
    const auto recording = m_model.reviewRecording();
    // A request without a recording or a share sheet ends here, before any text is copied.
    if (!recording || !m_ports.showsShareSheet)
        return;
    std::optional<MeetingTemplate> found;
    if (const auto& key = m_model.displayedTemplateKey(); key && !key->isEmpty() && m_templates)
        found = m_templates->templateForKey(*key);
    const QString stored = recording->metadata ? recording->metadata->templateName.value_or(QString()) : QString();
    const auto display = MeetingTemplateMenu::display(m_model.displayedTemplateKey(), found, stored);

    MeetingShareDraftBuilder::Inputs in;
    in.summaryStatus = m_model.summaryStatus();
    in.session = m_model.session();
    in.recording = *recording;
    in.templateIcon = display.icon;
    in.templateName = display.name;
    in.displayedTemplateKey = m_model.displayedTemplateKey();
    // Held in a named constant, so that both iterators of the loop belong to the same map.
    const auto mentions = m_model.speakerMentionColors();
    for (auto it = mentions.cbegin(); it != mentions.cend(); ++it)
        in.speakerColors.insert(it.key(), SpeakerColorPair{it.value().first, it.value().second});
    auto draft = MeetingShareDraftBuilder::build(in, now());
    // build gives nothing while the summary is not ready or is blank, and then neither the signal
    // nor the draft goes out.
    if (!draft)
        return;
    // Sent before the draft, so a directly connected listener knows the button's place when the
    // draft arrives.
    emit shareLaunched(QRectF(m_share->mapToGlobal(QPoint(0, 0)), m_share->size()));
    m_model.setShareDraft(std::move(draft));
}

// Fades the list in or out, and on the way out it also deletes the list. The caller must have let
// go of a leaving list by then.
void MeetingToolbar::fadePresentationList(MeetingMenuContent* list, bool appearing)
{
    // The tour's list comes and goes with an opacity fade on the menu curve,
    // at once under reduced motion.
    if (ReducedMotion::shared().isOn() || (!appearing && !list->isVisible())) {
        // Nothing is to be seen of this fade, so a leaving list goes at once; an appearing one is
        // left as it is for the caller to show.
        if (!appearing)
            list->deleteLater();
        return;
    }
    auto* fade = new QGraphicsOpacityEffect(list);
    fade->setOpacity(appearing ? 0 : 1);
    list->setGraphicsEffect(fade);
    auto* animation = new QVariantAnimation(list);
    animation->setDuration(kPresentationListFadeMs);
    animation->setEasingCurve(TimingCurves::cubic(0.215, 0.61, 0.355, 1));
    animation->setStartValue(appearing ? 0.0 : 1.0);
    animation->setEndValue(appearing ? 1.0 : 0.0);
    // The effect is the context of this connection, so no value is written to one that has been
    // deleted.
    connect(animation, &QVariantAnimation::valueChanged, fade,
            [fade](const QVariant& value) { fade->setOpacity(value.toDouble()); });
    connect(animation, &QVariantAnimation::finished, list, [list, appearing] {
        if (appearing)
            list->setGraphicsEffect(nullptr);
        else
            list->deleteLater();
    });
    // The animation deletes itself at the end; as a child of the list it also goes if the list is
    // deleted sooner.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

MeetingMenuContent* MeetingToolbar::presentationTemplateList() const
{
    return m_presentationList.data();
}

// Brings the tour's list in line with the model and with what is visible. It can be called at any
// time: a list that should stay is only sized and placed again, and one that is neither wanted nor
// there is left at that.
void MeetingToolbar::syncPresentationList()
{
    const bool wanted = m_model.isPresentationOnly() && m_model.presentationTemplatePickerOpen() &&
                        m_templateButton->isVisible() && isVisible();
    if (!wanted) {
        if (m_presentationList) {
            MeetingMenuContent* list = m_presentationList.data();
            // Let go of before the fade, so the picker can open again with a new list while this
            // one is still fading. m_leavingLists keeps hold of it for the destructor.
            m_presentationList = nullptr;
            // A list that fades out takes no more clicks or keys.
            list->setAttribute(Qt::WA_TransparentForMouseEvents);
            list->disconnect(this);
            // Clears out lists that have since deleted themselves, so the collection does not grow
            // with every opening.
            m_leavingLists.removeAll(nullptr);
            m_leavingLists.append(list);
            fadePresentationList(list, false);
        }
        return;
    }
    if (!m_presentationList) {
        if (!m_presentationDrag)
            m_presentationDrag = new PickerDragState(this);
        // One drag state serves one list after another, so what the last one left in it is
        // cleared.
        m_presentationDrag->reset();
        MeetingMenuContent* list = makeTemplateMenu(*m_presentationDrag, true);
        // As a child of the window the list can reach below the bar, which would clip it. It no
        // longer inherits the bar's palette there, so that is copied.
        list->setParent(window());
        list->setPalette(palette());
        // Closing the picker takes the list down while its own signal is still being delivered,
        // which is why the list has to be deleted later and not on the spot.
        connect(list, &MeetingMenuContent::chosen, this, [this](const QVariant& key) {
            m_model.summary().selectTemplate(MeetingTemplateMenu::choiceForKey(key.toString()));
            m_model.setPresentationTemplatePickerOpen(false);
        });
        connect(list, &MeetingMenuContent::dismissRequested, this,
                [this] { m_model.setPresentationTemplatePickerOpen(false); });
        m_presentationList = list;
        // Starts before show() below, so a list that fades in is not seen at full strength first.
        fadePresentationList(list, true);
    }
    // The list with its shadow's margin has its top trailing corner 20
    // points right of and 14 below the button's: the plate itself lies under
    // the button, clear of it and of the title beside it.
    const QPoint corner = m_templateButton->mapTo(window(), QPoint(m_templateButton->width(), 0));
    m_presentationList->resize(m_presentationList->sizeHint());
    // Kept inside the frame it is shown in: a demo window cut by the frame's
    // edge must not cut its list too.
    constexpr int kFrameInset = 8;
    const int towardsCorner = int(corner.x() + kPresentationListOffsetX - m_presentationList->width());
    // In a window 600 wide a list of 220 may start at 372 at most, so a corner at 590 gives 372
    // instead of 390. A list wider than the window starts at 0.
    const int x = std::max(0, std::min(towardsCorner, window()->width() - kFrameInset - m_presentationList->width()));
    m_presentationList->move(x, int(corner.y() + kPresentationListOffsetY));
    m_presentationList->show();
    // Siblings in the window may lie above the list, so it is brought to the front each time.
    m_presentationList->raise();
}

} // namespace velm
