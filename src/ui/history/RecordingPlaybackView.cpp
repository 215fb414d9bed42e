/*
 * Draws and drives the playback bar of one recording on top of a manager that can be shared with
 * other bars. The manager holds one recording at a time, so its time and duration are used only
 * while holdsOwnRecording is true; otherwise the bar shows the last known duration and time zero.
 * Manager signals reach managerChanged, which spots the end of the audio, and refresh then passes
 * the state to the button, the waveform and the painter. Scrubbing goes through scrubTo and ends
 * in endScrub, which may start the fade or the rewind.
 */
#include "ui/history/RecordingPlaybackView.h"

#include "history/RecordingPlaybackManager.h"
#include "ui/history/PlaybackButtonView.h"
#include "ui/history/RecordingWaveformView.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/TimingCurves.h"
#include "util/HexColor.h"
#include "util/Logger.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVariantAnimation>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>

namespace velm {

namespace playback_bar {

/// The end of the audio, allowing for the player's rounding of its clock.
constexpr double kEndTolerance = 0.001;

/// Loads the bar's recording and plays it from the start; either side may be
/// destroyed while the audio decodes.
QCoro::Task<void> loadAndPlay(QPointer<RecordingPlaybackManager> playback, QPointer<QObject> requester,
                              Recording recording)
{
    auto preparing = playback->prepare(recording);
    co_await preparing;
    // Decoding takes time: the manager or the bar may be gone by now, or another recording may
    // have been loaded. Playing regardless would start the wrong audio.
    if (!playback || !requester || playback->currentRecordingID() != recording.id)
        co_return;
    auto playing = playback->play(0);
    co_await playing;
}

} // namespace playback_bar

RecordingPlaybackView::RecordingPlaybackView(RecordingPlaybackManager& playback, WaveformDataProvider& waveforms,
                                             Recording recording, Lengths lengths, QWidget* parent)
    : WidgetBase(parent), m_playback(playback), m_recording(std::move(recording)), m_lengths(lengths),
      m_button(new PlaybackButtonView(this)), m_waveform(new RecordingWaveformView(m_recording, waveforms, this)),
      m_fade(new QVariantAnimation(this)), m_rewind(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(tr("Playback"));
    connect(m_button, &PlaybackButtonView::clicked, this, &RecordingPlaybackView::togglePlayback);
    connect(m_waveform, &RecordingWaveformView::scrubMoved, this, &RecordingPlaybackView::scrubTo);
    connect(m_waveform, &RecordingWaveformView::scrubEnded, this, &RecordingPlaybackView::endScrub);

    m_fade->setStartValue(1.0);
    m_fade->setEndValue(0.0);
    m_fade->setDuration(int(kResetFadeSeconds * 1000));
    m_fade->setEasingCurve(TimingCurves::easeOut());
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_overlayOpacity = value.toDouble();
        update();
    });
    // The manager is moved to the start only after the overlay has faded away, so no jump is seen.
    // The opacity goes back to 1 for the next time the overlay is drawn.
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        if (holdsOwnRecording())
            m_playback.seek(0);
        m_isFadingOut = false;
        m_overlayOpacity = 1;
        refresh();
    });
    m_rewind->setEndValue(0.0);
    m_rewind->setDuration(int(kRewindSeconds * 1000));
    m_rewind->setEasingCurve(TimingCurves::easeOut());
    // Each step goes through refresh, not just update, because the waveform's played bars run back
    // together with the overlay.
    connect(m_rewind, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_rewindProgress = value.toDouble();
        refresh();
    });
    // The last value arrives while the animation still counts as running. One more refresh is
    // needed for progress to leave the rewind value and follow the player again.
    connect(m_rewind, &QVariantAnimation::finished, this, &RecordingPlaybackView::refresh);

    connect(&m_playback, &RecordingPlaybackManager::playbackTimeChanged, this, &RecordingPlaybackView::managerChanged);
    connect(&m_playback, &RecordingPlaybackManager::playbackActiveChanged, this,
            &RecordingPlaybackView::managerChanged);
    connect(&m_playback, &RecordingPlaybackManager::playbackDurationChanged, this,
            &RecordingPlaybackView::managerChanged);
    connect(&m_playback, &RecordingPlaybackManager::currentRecordingChanged, this,
            &RecordingPlaybackView::managerChanged);
    // The manager may hold this recording already, and then no signal would announce its duration.
    if (holdsOwnRecording())
        m_knownDuration = m_playback.playbackDuration();
    refresh();
}

// The waveform takes what the fixed parts leave. With fixedLeading 36, trailing padding 8, spacing
// 8 and a 90 second recording, a width of 400 leaves 400 - 36 - 8 - 25 - 8 = 323. With 100 bars at
// progress 0.5, 50 bars are played and the overlay is 3 * 50 + 36 + 1 = 187 wide, ending just past
// the last played bar.
RecordingPlaybackView::Layout RecordingPlaybackView::layoutFor(double width, double duration, double progress,
                                                               const Lengths& lengths)
{
    Layout layout;
    layout.fixedLeading = lengths.leadingPadding + lengths.playButtonWidth + lengths.elementSpacing;
    // From ten minutes on the label has another digit, "10:00" after "9:59", and needs the wider
    // slot.
    layout.labelWidth = duration < 600 ? 25 : 35;
    layout.waveformWidth =
        width - layout.fixedLeading - lengths.trailingPadding - layout.labelWidth - lengths.elementSpacing;
    layout.barCount = RecordingWaveformView::barCountFor(layout.waveformWidth);
    // Clamping does not remove a NaN, and turning one into an integer below would be undefined, so
    // it is replaced by 0 first.
    layout.progress = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    layout.playedBars = std::max(0, int(std::floor(layout.barCount * layout.progress)));
    layout.overlayWidth = 3.0 * layout.playedBars + layout.fixedLeading + 1;
    return layout;
}

QString RecordingPlaybackView::durationText(double seconds)
{
    // Fractions are cut, not rounded, and minutes do not carry into hours: 125.9 gives "2:05" and
    // 3725 gives "62:05". Negative and non-finite values give "0:00".
    const qint64 whole = std::isfinite(seconds) && seconds > 0 ? qint64(seconds) : 0;
    return QString::asprintf("%lld:%02lld", whole / 60, whole % 60);
}

bool RecordingPlaybackView::holdsOwnRecording() const
{
    return m_playback.currentRecordingID() == m_recording.id;
}

bool RecordingPlaybackView::isRewinding() const
{
    return m_rewind->state() == QAbstractAnimation::Running;
}

double RecordingPlaybackView::shownDuration() const
{
    return holdsOwnRecording() ? m_playback.playbackDuration() : m_knownDuration;
}

double RecordingPlaybackView::shownTime() const
{
    return holdsOwnRecording() ? m_playback.playbackTime() : 0.0;
}

double RecordingPlaybackView::progress() const
{
    // The rewind comes first, since the manager is already back at 0 while the bars still run
    // back. A drag comes next, so the bar follows the pointer and not the audio that may still be
    // playing.
    if (isRewinding())
        return m_rewindProgress;
    const double duration = shownDuration();
    // Written as a negation so that a NaN duration is caught as well as zero.
    if (!(duration > 0))
        return 0;
    const double time = m_isDragging ? m_dragTime : shownTime();
    return std::clamp(time / duration, 0.0, 1.0);
}

bool RecordingPlaybackView::isActive() const
{
    // A recording paused partway still counts, so its overlay stays visible.
    const bool playing = holdsOwnRecording() && (m_playback.playbackActive() || m_playback.playbackTime() > 0);
    return playing || m_isDragging || m_isFadingOut || isRewinding();
}

RecordingPlaybackView::Layout RecordingPlaybackView::currentLayout() const
{
    return layoutFor(width(), shownDuration(), progress(), m_lengths);
}

QString RecordingPlaybackView::labelText() const
{
    return durationText(shownDuration());
}

QRectF RecordingPlaybackView::labelRect() const
{
    const Layout layout = currentLayout();
    // The waveform width cancels out here: the label always ends at the trailing padding, even in
    // a bar too narrow for any waveform.
    return QRectF(layout.fixedLeading + layout.waveformWidth + m_lengths.elementSpacing, kOverhang, layout.labelWidth,
                  kTrackHeight);
}

QSize RecordingPlaybackView::sizeHint() const
{
    return QSize(400, kTrackHeight + 2 * kOverhang);
}

QSize RecordingPlaybackView::minimumSizeHint() const
{
    return QSize(0, kTrackHeight + 2 * kOverhang);
}

void RecordingPlaybackView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    loadIntoManager();
}

void RecordingPlaybackView::loadIntoManager()
{
    // The first call prepares the recording even if the manager holds it already. Later calls do
    // so only when another recording has taken its place.
    if (m_sessionCreated && holdsOwnRecording())
        return;
    // Loading another recording stops whatever the manager played.
    QCoro::connect(m_playback.prepare(m_recording), this, [] {});
    m_sessionCreated = true;
}

void RecordingPlaybackView::togglePlayback()
{
    if (!holdsOwnRecording()) {
        QCoro::connect(playback_bar::loadAndPlay(&m_playback, this, m_recording), this, [] {});
        return;
    }
    if (m_playback.playbackActive()) {
        m_playback.pause();
        return;
    }
    // Resumes from the manager's time, which is 0 after a rewind or a finished fade.
    QCoro::connect(m_playback.play(float(m_playback.playbackTime())), this, [] {});
}

void RecordingPlaybackView::scrubTo(double fraction)
{
    if (!m_isDragging) {
        m_isDragging = true;
        m_overlayOpacity = 1;
        // A scrub on a bar whose recording is not loaded loads it.
        if (!holdsOwnRecording())
            loadIntoManager();
    }
    // The drag only records a time; the player is moved once, in endScrub. While the duration is
    // still 0, so is the drag time.
    m_dragTime = std::clamp(fraction, 0.0, 1.0) * shownDuration();
    refresh();
}

void RecordingPlaybackView::endScrub(double fraction)
{
    const double duration = shownDuration();
    const double target = std::clamp(fraction, 0.0, 1.0) * duration;
    // The seek comes before the drag flag is cleared. A signal it sends thus finds a drag in
    // progress, and managerChanged leaves the end of the audio to the check below. A release at
    // 0.25 of 80 seconds seeks to 20.
    if (holdsOwnRecording())
        m_playback.seek(target);
    m_isDragging = false;
    const double time = shownTime();
    // This branch is also taken when the manager does not hold this recording, because the shown
    // time is then 0.
    if (time <= 0)
        resetToStart();
    else if (duration > 0 && time >= duration - playback_bar::kEndTolerance)
        handlePlaybackEnd();
    refresh();
}

void RecordingPlaybackView::resetToStart()
{
    if (holdsOwnRecording())
        m_playback.pause();
    m_isFadingOut = true;
    // Starting an animation that is already running does nothing, so it is stopped first to make
    // the fade begin anew.
    m_fade->stop();
    m_fade->start();
    refresh();
}

void RecordingPlaybackView::handlePlaybackEnd()
{
    // The overlay and the played bars run back to the start. The rewind is
    // under way before the manager is told, so its updates do not end again.
    const double from = progress();
    m_rewind->stop();
    m_rewind->setStartValue(from);
    // Set before the start because progress reads this value as soon as the rewind runs; a
    // leftover from the last rewind would show for a moment.
    m_rewindProgress = from;
    m_rewind->start();
    if (holdsOwnRecording()) {
        m_playback.pause();
        m_playback.seek(0);
    }
    refresh();
}

void RecordingPlaybackView::managerChanged()
{
    const bool own = holdsOwnRecording();
    // Only a positive duration of this recording is remembered, so the label keeps its length
    // after the manager moves on to another one.
    if (own && m_playback.playbackDuration() > 0)
        m_knownDuration = m_playback.playbackDuration();
    // Rewinds only once the player has reached the end of the audio, so the
    // last part of a recording is heard.
    const double duration = m_playback.playbackDuration();
    if (own && !m_isDragging && !isRewinding() && duration > 0 && !m_playback.playbackActive() &&
        m_playback.playbackTime() >= duration - playback_bar::kEndTolerance)
        handlePlaybackEnd();
    refresh();
}

void RecordingPlaybackView::refresh()
{
    const bool own = holdsOwnRecording();
    m_button->setShowsPause(own && m_playback.playbackActive());
    const double duration = m_playback.playbackDuration();
    // Depends on the time and not on playing, so the button stays highlighted while paused
    // partway.
    const bool hasProgress = own && duration > 0 && m_playback.playbackTime() > 0;
    m_button->setHighlighted(hasProgress || m_isDragging);
    m_waveform->setProgress(progress());
    // Screen readers hear where playback stands, as the overlay shows it.
    setAccessibleDescription(tr("%1 of %2").arg(durationText(shownTime()), durationText(shownDuration())));
    // The children are placed again without a resize because a newly known duration can widen the
    // label slot and narrow the waveform.
    placeChildren();
    update();
}

void RecordingPlaybackView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

void RecordingPlaybackView::placeChildren()
{
    const Layout layout = currentLayout();
    m_button->setGeometry(
        QRectF(m_lengths.leadingPadding, kOverhang, m_lengths.playButtonWidth, kTrackHeight).toRect());
    // The layout's width turns negative in a very narrow bar; the waveform then gets an empty
    // rectangle.
    m_waveform->setGeometry(
        QRectF(layout.fixedLeading, kOverhang, std::max(0.0, layout.waveformWidth), kTrackHeight).toRect());
}

// Paints from back to front: the track, the overlay with its playhead while the bar is active,
// then the length label.
void RecordingPlaybackView::paintEvent(QPaintEvent*)
{
    const ColorScheme scheme = colorSchemeOf(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track(0, kOverhang, width(), kTrackHeight);
    painter.setBrush(forScheme(scheme, blackAt(0.05), whiteAt(0.1)));
    painter.drawRoundedRect(track, 8, 8);

    const Layout layout = currentLayout();
    if (isActive()) {
        painter.save();
        painter.setOpacity(m_overlayOpacity);
        // The layout does not limit the overlay to the bar, so it is cut to the widget's width
        // here.
        const double overlayWidth = std::min(layout.overlayWidth, double(width()));
        QPainterPath overlay;
        overlay.addRoundedRect(QRectF(0, kOverhang, overlayWidth, kTrackHeight), 8, 8);
        // Square trailing corners: the rounded shape joined with a plain rectangle
        // over its trailing half.
        overlay.addRect(QRectF(overlayWidth / 2, kOverhang, overlayWidth / 2, kTrackHeight));
        // The two shapes overlap, and the default odd-even rule would leave the shared half
        // unfilled.
        overlay.setFillRule(Qt::WindingFill);
        painter.setBrush(forScheme(scheme, colorFromHex(u"#D4DEEF"), colorFromHex(u"#1A4D7A")));
        painter.drawPath(overlay.simplified());
        const QColor head = forScheme(scheme, systemBlue(), colorFromHex(u"#7DCBFF"));
        painter.setBrush(head);
        // The playhead is a thin line with a dot at each end, centred on the overlay's edge. It
        // spans the whole height of the widget, so it stands out of the track by the overhang.
        painter.drawEllipse(QRectF(overlayWidth - 2, 0, 4, 4));
        painter.drawRect(QRectF(overlayWidth - 0.5, 4, 1, kTrackHeight + 2 * kOverhang - 8));
        painter.drawEllipse(QRectF(overlayWidth - 2, kTrackHeight + 2 * kOverhang - 4, 4, 4));
        // Also takes back the overlay's opacity, so the label keeps its full strength during a
        // fade.
        painter.restore();
    }

    QFont font = this->font();
    font.setPointSizeF(10);
    font.setWeight(QFont::Medium);
    painter.setFont(font);
    painter.setPen(forScheme(scheme, blackAt(0.5), whiteAt(0.55)));
    // Wider digits than the slot allows run into the spacing rather than being cut.
    painter.drawText(labelRect(), Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, labelText());
}

void RecordingPlaybackView::mousePressEvent(QMouseEvent* event)
{
    // Clicks around the button and the waveform stop here, not in the list behind.
    logDebug("Blocking click propogation");
    event->accept();
}

} // namespace velm
