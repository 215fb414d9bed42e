/*
 * Shows the transcript, the speaker labeller or the recording details in one shared area, as the
 * model's tab asks. Changes in the model lead to a feed, which gathers an input, compares it with
 * the last one handed over and passes it on only if it differs. What the user does in a page comes
 * back as a signal and is forwarded to the model. While a saved meeting is being applied the feeds
 * only note that they are due, and run once it is complete. Which page is visible is settled
 * first, then the geometry, since the line about left-out rows takes its height from the pages.
 */
#include "ui/meeting/notes/MeetingTranscriptPanel.h"

#include "ui/kit/ColorScheme.h"
#include "ui/meeting/MeetingPlaybackPosition.h"
#include "ui/meeting/MeetingViewModel.h"
#include "ui/meeting/notes/MeetingSplitLayout.h"
#include "ui/meeting/notes/MeetingTranscriptToolsStrip.h"
#include "ui/meeting/transcript/MeetingSpeakerLabeller.h"
#include "ui/meeting/transcript/MeetingSpeakerSampleCard.h"
#include "ui/meeting/transcript/TranscriptToolsView.h"
#include "ui/meeting/transcript/TranscriptView.h"

#include <QEvent>
#include <QLabel>

#include <QScrollBar>
#include <algorithm>
#include <utility>

namespace velm {

namespace {

QColor over(const QColor& base, const QColor& top)
{
    // Blends by the top colour's alpha and gives an opaque result: a channel of 0.2 under white at
    // 0.45 becomes 0.2 * 0.55 + 0.45 = 0.56.
    const double a = top.alphaF();
    return QColor::fromRgbF(float(base.redF() * (1 - a) + top.redF() * a),
                            float(base.greenF() * (1 - a) + top.greenF() * a),
                            float(base.blueF() * (1 - a) + top.blueF() * a));
}

/// Whether the transcript would show the same: an edit of the notes or the
/// title republishes the session, and must not rebuild the transcript.
/// Whether `a` with `segments` as its rows is `b`: the rows of a long
/// meeting are compared where they are, not copied first.
bool sameTranscript(const TranscriptViewInput& a, const std::vector<MeetingTranscriptSegment>& segments,
                    const TranscriptViewInput& b)
{
    // The rows come last, so a difference in a cheap field saves walking them. `a.segments` is not
    // looked at, as the caller has not filled it yet. A field added to the input has to be added
    // here too, or a change in it alone never reaches the view.
    return a.phase == b.phase && a.isLive == b.isLive && a.usesRealtimeTranscription == b.usesRealtimeTranscription &&
           a.isPresentationOnly == b.isPresentationOnly && a.readOnly == b.readOnly && a.duration == b.duration &&
           a.revealedSegments == b.revealedSegments && a.currentWords == b.currentWords &&
           a.realtimeDraftRowID == b.realtimeDraftRowID && a.isPlaying == b.isPlaying && a.playhead == b.playhead &&
           a.seekPulse == b.seekPulse && a.searchText == b.searchText && a.searchOpen == b.searchOpen &&
           a.speakerNames == b.speakerNames && segments == b.segments;
}

bool sameSpeakers(const SpeakerLabellerInput& a, const std::vector<MeetingTranscriptSegment>& segments,
                  const SpeakerLabellerInput& b)
{
    // Works like sameTranscript: the rows are passed separately and compared last, and a field
    // missing here would not trigger an update.
    return a.phase == b.phase && a.duration == b.duration && a.sampleRange == b.sampleRange &&
           a.samplePlayhead == b.samplePlayhead && a.readOnly == b.readOnly && a.speakerNames == b.speakerNames &&
           segments == b.segments;
}

} // namespace

MeetingTranscriptPanel::MeetingTranscriptPanel(MeetingViewModel& model,
                                               std::optional<RecordingDetailsSheet::Dependencies> details,
                                               QWidget* parent, MeetingLockOverlay::Clock clock)
    : WidgetBase(parent), m_model(model), m_details(std::move(details))
{
    setAccessibleName(tr("Transcript panel"));
    m_transcript = new TranscriptView(this);
    m_transcript->setAccessibleName(tr("Transcript"));
    // The tools are looked up among the transcript's own children, and the strip is made only if
    // they are found.
    if (auto* tools = m_transcript->findChild<TranscriptToolsView*>())
        m_toolsStrip = new MeetingTranscriptToolsStrip(*m_transcript, *tools, *m_transcript->verticalScrollBar());
    m_overlay = new MeetingLockOverlay(this, std::move(clock));
    // A panel created for a locked meeting starts out covered, without the animation that later
    // lock changes may have.
    m_overlay->setLocked(model.locked(), false);
    m_speakers = new MeetingSpeakerLabeller(this);
    m_speakers->setAccessibleName(tr("Speakers"));
    m_speakers->hide();
    m_leftOut = new QLabel(this);
    m_leftOut->setObjectName(QStringLiteral("meetingLeftOutLine"));
    m_leftOut->setWordWrap(true);
    m_leftOut->setContentsMargins(16, 6, 16, 8);
    m_leftOut->setForegroundRole(QPalette::PlaceholderText);
    m_leftOut->hide();

    // Intents from the transcript go to the model, which saves and republishes.
    connect(m_transcript, &TranscriptView::renameRequested, this, [this](qint64 index, const QString& name) {
        // The view knows speakers by index only. An index that no segment of the session carries
        // any more is dropped silently.
        if (auto speaker = speakerWithIndex(index))
            m_model.speakers().renameSpeaker(*speaker, name);
    });
    connect(m_transcript, &TranscriptView::reassignRequested, this,
            [this](qint64 segmentID, qsizetype location, qsizetype length, const TranscriptReassignment& target) {
                // The row is looked up by id in the session as it is now, since the view may have
                // been drawn from an earlier one; an unknown id does nothing. Returning right
                // after the call also keeps the loop from stepping on through segments the model
                // may just have replaced.
                for (const auto& segment : m_model.session().segments) {
                    if (segment.id == segmentID) {
                        m_model.speakers().reassignTranscript(
                            segment, location, length,
                            TranscriptBlockReassignment{target.speaker, target.newSpeakerName});
                        return;
                    }
                }
            });
    connect(m_transcript, &TranscriptView::relabelAllRequested, this, &MeetingTranscriptPanel::relabelAllRequested);
    connect(m_transcript, &TranscriptView::searchTextEdited, this,
            [this](const QString& text) { m_model.setTranscriptSearchText(text); });
    connect(m_transcript, &TranscriptView::searchOpenChanged, this,
            [this](bool open) { m_model.setTranscriptSearchOpen(open); });
    connect(m_transcript, &TranscriptView::assignSpeakersRequested, this,
            [this] { m_model.setTranscriptPanelTab(TranscriptPanelTab::speakers); });
    connect(m_transcript, &TranscriptView::seekRequested, this, [this](double seconds) {
        // Playback is paused and scrubbing ended before the seek is committed, and it starts
        // afterwards in any case: choosing a time in the transcript plays from there even if the
        // recording was paused.
        m_model.playback().pausePlayback();
        m_model.setScrubbing(false);
        m_model.playback().commitSeek(seconds);
        m_model.playback().startPlayback();
    });
    connect(m_transcript, &TranscriptView::playSegmentRequested, this, [this](qint64 segmentID) {
        for (const auto& segment : m_model.session().segments) {
            if (segment.id == segmentID) {
                m_model.playback().playSegment(segment);
                return;
            }
        }
    });
    connect(m_transcript, &TranscriptView::searchResultCountChanged, this,
            [this](int count) { m_model.setTranscriptSearchResultCount(count); });

    connect(m_speakers, &MeetingSpeakerLabeller::backRequested, this,
            [this] { m_model.setTranscriptPanelTab(TranscriptPanelTab::transcript); });
    connect(m_speakers, &MeetingSpeakerLabeller::toggleSampleRequested, this,
            [this](double start, double end) { m_model.playback().playSpeakerSample(start, end); });
    connect(m_speakers, &MeetingSpeakerLabeller::stopSampleRequested, this,
            [this] { m_model.playback().stopSpeakerSample(); });
    connect(m_speakers, &MeetingSpeakerLabeller::renameRequested, this, [this](qint64 index, const QString& name) {
        if (auto speaker = speakerWithIndex(index))
            m_model.speakers().renameSpeaker(*speaker, name);
    });

    // These are the properties feedTranscript reads. One that is read there but not announced here
    // would show its new value only after some other change. Several firing in a row cost little,
    // because an input equal to the last is dropped.
    for (auto signal : {&MeetingViewModel::phaseChanged, &MeetingViewModel::sessionChanged,
                        &MeetingViewModel::usesRealtimeTranscriptionChanged, &MeetingViewModel::revealedSegmentsChanged,
                        &MeetingViewModel::currentWordsChanged, &MeetingViewModel::realtimeDraftRowIDChanged,
                        &MeetingViewModel::speakerNamesChanged, &MeetingViewModel::isPlayingChanged,
                        &MeetingViewModel::seekPulseChanged, &MeetingViewModel::transcriptSearchTextChanged,
                        &MeetingViewModel::transcriptSearchOpenChanged})
        connect(&model, signal, this, &MeetingTranscriptPanel::feedTranscript);
    // The playhead moves many times a second while playing: only it is handed on.
    connect(&model.playbackPosition(), &MeetingPlaybackPosition::playheadChanged, this,
            [this] { m_transcript->setPlayhead(m_model.playbackPosition().playhead()); });
    connect(&model, &MeetingViewModel::transcriptSearchCloseRequestChanged, m_transcript, &TranscriptView::closeSearch);
    for (auto signal :
         {&MeetingViewModel::phaseChanged, &MeetingViewModel::sessionChanged, &MeetingViewModel::speakerNamesChanged,
          &MeetingViewModel::speakerSampleRangeChanged, &MeetingViewModel::samplePlayheadChanged})
        connect(&model, signal, this, &MeetingTranscriptPanel::feedSpeakers);
    // The tab has already changed when this runs, so feedSpeakers no longer postpones its work,
    // and the labeller is up to date before showPage brings it into view.
    connect(&model, &MeetingViewModel::transcriptPanelTabChanged, this, [this] {
        // Leaving the labeller ends the excerpt it was playing.
        if (m_model.transcriptPanelTab() != TranscriptPanelTab::speakers)
            m_model.playback().stopSpeakerSample();
        else if (m_speakersStale)
            feedSpeakers();
        showPage();
    });
    // The recording decides more than the details page: rows left out of it make both lists
    // read-only, so the feeds have to run as well.
    connect(&model, &MeetingViewModel::reviewRecordingChanged, this, [this] {
        feedTranscript();
        feedSpeakers();
        showPage();
    });
    // A saved meeting being opened changes a dozen of the properties above
    // in turn: its rows are handed on once, when all of them are set.
    connect(&model, &MeetingViewModel::savedMeetingApplied, this, [this] {
        // The flag is cleared before the feed, which would set it again if the model still
        // reported a meeting being applied.
        if (std::exchange(m_transcriptHeld, false))
            feedTranscript();
        if (std::exchange(m_speakersHeld, false))
            feedSpeakers();
    });
    connect(&model, &MeetingViewModel::lockedChanged, this,
            [this] { m_overlay->setLocked(m_model.locked(), !m_reduceMotion); });
    connect(&model, &MeetingViewModel::lockPulseChanged, this, [this] { m_overlay->pulse(); });

    // The first feeds go through whichever tab is open, unless a saved meeting is just being
    // applied; then they wait for its end.
    feedTranscript();
    feedSpeakers();
    showPage();
    tintOverlay();
}

MeetingTranscriptPanel::~MeetingTranscriptPanel() = default;

QColor MeetingTranscriptPanel::background(const QColor& window, bool dark)
{
    // Darkens a dark window by a tenth and moves a light one 45 % towards white: a dark channel of
    // 0.20 becomes 0.18.
    QColor tint = dark ? QColor(0, 0, 0) : QColor(255, 255, 255);
    tint.setAlphaF(dark ? 0.10f : 0.45f);
    return over(window, tint);
}

void MeetingTranscriptPanel::setReadOnly(bool readOnly)
{
    if (readOnly == m_readOnly)
        return;
    m_readOnly = readOnly;
    // The flag is part of both inputs, so the comparison sees the change and both views are fed
    // again, the labeller later if its page is out of view.
    feedTranscript();
    feedSpeakers();
}

void MeetingTranscriptPanel::setReduceMotion(bool reduceMotion)
{
    // Kept for the overlay, which is told at each lock change whether to animate; the transcript
    // is told at once.
    m_reduceMotion = reduceMotion;
    m_transcript->setReduceMotion(reduceMotion);
}

RecordingDetailsSheet* MeetingTranscriptPanel::infoPage() const
{
    // The page is kept while another tab is open, so its existence alone says nothing. isVisibleTo
    // answers for the page itself, even while the whole panel is hidden.
    return m_info && m_info->isVisibleTo(this) ? m_info.data() : nullptr;
}

bool MeetingTranscriptPanel::showsTranscript() const
{
    // The second argument says whether a details page can be shown at all, by the same two
    // conditions showPage uses: a recording and the dependencies.
    return MeetingSplitLayout::showTranscript(m_model.transcriptPanelTab(),
                                              m_model.reviewRecording().has_value() && m_details.has_value());
}

std::optional<Speaker> MeetingTranscriptPanel::speakerWithIndex(qint64 index) const
{
    // Speakers are found through their segments, and the first match is returned; one without any
    // segment gives nullopt.
    for (const auto& segment : m_model.session().segments)
        if (segment.speaker.index == index)
            return segment.speaker;
    return std::nullopt;
}

void MeetingTranscriptPanel::feedTranscript()
{
    if (m_model.applyingSavedMeeting()) {
        // The properties are only partly set at this point, so nothing is read;
        // savedMeetingApplied makes up for it.
        m_transcriptHeld = true;
        return;
    }

    TranscriptViewInput input;
    input.phase = m_model.phase();
    input.isLive = m_model.isLive();
    input.usesRealtimeTranscription = m_model.usesRealtimeTranscription();
    input.isPresentationOnly = m_model.isPresentationOnly();
    // Rows left out on reading lock the transcript whatever setReadOnly was given.
    input.readOnly = m_readOnly || listsReadBounded();
    input.duration = m_model.session().duration;
    input.revealedSegments = m_model.revealedSegments();
    input.currentWords = m_model.currentWords();
    input.realtimeDraftRowID = m_model.realtimeDraftRowID();
    const auto& names = m_model.speakerNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        input.speakerNames.insert(it.key(), it.value());
    input.isPlaying = m_model.isPlaying();
    input.playhead = m_model.playbackPosition().playhead();
    input.seekPulse = m_model.seekPulse();
    input.searchText = m_model.transcriptSearchText();
    input.searchOpen = m_model.transcriptSearchOpen();
    // The first input is handed on even if it equals the view's default one. After that the
    // model's rows are compared in place and copied into the input only when something differs.
    if (m_fedTranscript && sameTranscript(input, m_model.session().segments, m_transcript->input()))
        return;
    input.segments = m_model.session().segments;
    m_fedTranscript = true;
    m_transcript->setInput(std::move(input));
}

void MeetingTranscriptPanel::feedSpeakers()
{
    if (m_model.applyingSavedMeeting()) {
        // Checked before the tab, so a labeller out of view is also marked here; the feed after
        // loading then turns that into the stale mark.
        m_speakersHeld = true;
        return;
    }

    // The labeller works through every row of the meeting: while its page
    // is not in view it is brought up to date when the page comes.
    if (m_fedSpeakers && m_model.transcriptPanelTab() != TranscriptPanelTab::speakers) {
        // Read when the tab changes to the speakers. The first feed is not postponed, so the
        // labeller has an input from the start.
        m_speakersStale = true;
        return;
    }
    m_speakersStale = false;
    SpeakerLabellerInput input;
    input.phase = m_model.phase();
    input.duration = m_model.session().duration;
    const auto& names = m_model.speakerNames();
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        input.speakerNames.insert(it.key(), it.value());
    if (const auto& range = m_model.speakerSampleRange())
        input.sampleRange = std::make_pair(range->start, range->end);
    input.samplePlayhead = m_model.samplePlayhead();
    input.readOnly = m_readOnly || listsReadBounded();
    if (m_fedSpeakers && sameSpeakers(input, m_model.session().segments, m_speakersInput))
        return;
    input.segments = m_model.session().segments;
    m_fedSpeakers = true;
    // The copy is kept for the next comparison and must be taken before the input is moved into
    // the labeller.
    m_speakersInput = input;
    m_speakers->setInput(std::move(input));
}

void MeetingTranscriptPanel::showPage()
{
    const TranscriptPanelTab tab = m_model.transcriptPanelTab();
    const auto& recording = m_model.reviewRecording();
    const bool info = tab == TranscriptPanelTab::info && recording && m_details;
    // The details page is made on the first visit to its tab and kept while the recording's id
    // stays the same; another recording replaces it. The page's own back button only hides it,
    // because the tab is then no longer info, so it is not deleted from within its own signal.
    if (info && (!m_info || m_info->recording().id != recording->id)) {
        delete m_info.data();
        m_info = new RecordingDetailsSheet(*m_details, *recording, true, true, this);
        m_info->setAccessibleName(tr("Recording information"));
        // The same details as the history's side sheet, filling this panel
        // instead of the sheet's own width.
        m_info->setMinimumWidth(0);
        m_info->setMaximumWidth(QWIDGETSIZE_MAX);
        connect(m_info, &RecordingDetailsSheet::backRequested, this,
                [this] { m_model.setTranscriptPanelTab(TranscriptPanelTab::transcript); });
    }
    if (m_info)
        m_info->setVisible(info);
    m_speakers->setVisible(tab == TranscriptPanelTab::speakers);
    // Hidden rather than removed: the transcript keeps its rows, scroll
    // place and search while another page is in view, and is out of the
    // accessibility tree and the focus chain meanwhile.
    const bool transcript = showsTranscript();
    m_transcript->setVisible(transcript);
    // The lock cover belongs to the transcript only and goes away with it.
    m_overlay->setVisible(transcript);
    // Borrowed from the recording for this call only. Without a recording or metadata the text is
    // empty, which hides the line.
    const RecordingMetadata* metadata = recording && recording->metadata ? recording->metadata.get() : nullptr;
    const QString leftOut = metadata ? leftOutText(metadata->omittedSegmentCount, metadata->omittedSpeakerCount,
                                                   metadata->omittedAttendeeCount)
                                     : QString();
    m_leftOut->setText(leftOut);
    m_leftOut->setAccessibleName(leftOut);
    m_leftOut->setVisible(transcript && !leftOut.isEmpty());
    // Has to come last: the line takes room from the pages only if it is not hidden, and its
    // height depends on the text just set.
    placePages();
}

bool MeetingTranscriptPanel::listsReadBounded() const
{
    const auto& recording = m_model.reviewRecording();
    // Left-out attendees do not count: they are named in the line but lock neither list.
    // leftOutText adds its sentence about editing under the same condition.
    return recording && recording->metadata &&
           (recording->metadata->omittedSegmentCount > 0 || recording->metadata->omittedSpeakerCount > 0);
}

QString MeetingTranscriptPanel::leftOutText(qint64 segments, qint64 speakers, qint64 attendees)
{
    // Counts of zero or less are skipped, and if none remains the result is empty.
    QStringList parts;
    if (segments > 0)
        parts << (segments == 1 ? tr("1 segment") : tr("%1 segments").arg(segments));
    if (speakers > 0)
        parts << (speakers == 1 ? tr("1 speaker") : tr("%1 speakers").arg(speakers));
    if (attendees > 0)
        parts << (attendees == 1 ? tr("1 attendee") : tr("%1 attendees").arg(attendees));
    if (parts.isEmpty())
        return {};
    // The last part is taken off to be joined with "and": 3, 1 and 2 give "3 segments, 1 speaker
    // and 2 attendees", while a single part stands alone.
    const QString last = parts.takeLast();
    const QString listed = parts.isEmpty() ? last : tr("%1 and %2").arg(parts.join(QStringLiteral(", ")), last);
    QString text =
        tr("This meeting is too large to show whole: %1 are not shown here. They stay in its file as they are.")
            .arg(listed);
    if (segments > 0 || speakers > 0)
        text += QLatin1Char(' ') + tr("Its transcript and speakers cannot be changed here; its name and notes can.");
    return text;
}

void MeetingTranscriptPanel::placePages()
{
    QRect pages = rect();
    // isHidden asks about the line's own state. isVisible would be false as long as the panel has
    // not been shown, and the line would get no room in the first layout.
    if (!m_leftOut->isHidden()) {
        // The wrapped text may take at most half the panel, so a narrow panel still has room for
        // its page.
        const int height = std::min(m_leftOut->heightForWidth(width()), pages.height() / 2);
        // QRect::bottom() is the last row inside, hence the + 1. In a panel 600 high with a line
        // of 40 the line starts at 599 + 1 - 40 = 560, and the pages end at row 559, directly
        // above it.
        m_leftOut->setGeometry(0, pages.bottom() + 1 - height, width(), height);
        pages.setBottom(pages.bottom() - height);
    }
    // Hidden pages are placed too, so they already fit when their tab is opened. The details page
    // may not exist yet.
    for (QWidget* page : {static_cast<QWidget*>(m_transcript), static_cast<QWidget*>(m_overlay),
                          static_cast<QWidget*>(m_speakers), static_cast<QWidget*>(m_info.data())})
        if (page)
            page->setGeometry(pages);
    // The order matters: the overlay has to lie above the transcript it covers, and the other two
    // pages above both.
    m_overlay->raise();
    m_speakers->raise();
    if (m_info)
        m_info->raise();
}

void MeetingTranscriptPanel::tintOverlay()
{
    QPalette tinted = m_overlay->palette();
    // Computed from the panel's palette, not the overlay's own, which already holds the tint:
    // starting from that would add another layer at each palette change.
    tinted.setColor(QPalette::Window,
                    background(palette().color(QPalette::Window), colorSchemeOf(palette()) == ColorScheme::dark));
    m_overlay->setPalette(tinted);
}

void MeetingTranscriptPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The height of the left-out line follows from the width, so it is worked out anew here.
    placePages();
}

void MeetingTranscriptPanel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A change between light and dark arrives as a new palette; the overlay's window colour was
    // set explicitly and would otherwise keep the old tint.
    if (event->type() == QEvent::PaletteChange)
        tintOverlay();
}

} // namespace velm
