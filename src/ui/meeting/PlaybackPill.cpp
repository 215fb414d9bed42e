/*
 * Lays out the playback controls in a row and keeps them in step with a MeetingViewModel. Clicks,
 * drags and key seeks go from the child widgets to the model's playback operations, and the
 * model's change signals come back to the show methods, which read the model afresh and write to
 * the children. No handler updates a child directly, so a control changes only once the model has
 * announced the change. The waveform speaks in fractions of its width; this code converts them to
 * seconds and back with the session's duration.
 */
#include "ui/meeting/PlaybackPill.h"

#include "ui/meeting/MeetingPlaybackPosition.h"
#include "ui/meeting/MeetingStyle.h"
#include "ui/meeting/MeetingViewModel.h"
#include "ui/meeting/PlaybackPillButton.h"
#include "ui/meeting/ScrubberWaveform.h"
#include "util/Formatting.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QRegularExpression>

namespace velm {

namespace {

QFont playbackPillFont()
{
    QFont font = MeetingStyle::font(MeetingStyle::Font::timestamp);
    font.setWeight(QFont::Normal);
    font.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    return font;
}

} // namespace

// Keeps the formatter's separators and digit count: a duration formatted as 12:34 gives 00:00.
// showSession measures the result to fix the label's width.
QString PlaybackPill::timePlaceholder(double durationSeconds)
{
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    return formatMeetingDuration(durationSeconds).replace(digit, QStringLiteral("0"));
}

QString PlaybackPill::speedText(int speed)
{
    switch (PlaybackSpeed(speed)) {
    case PlaybackSpeed::x1: return QStringLiteral("1\u00D7");
    case PlaybackSpeed::x1_5: return QStringLiteral("1.5\u00D7");
    case PlaybackSpeed::x2: return QStringLiteral("2\u00D7");
    }
    // Reached by a number that matches no case; the button's text is then empty.
    return {};
}

// The animation finds its target by the property name "scrubIntensity", so that string must match
// the Q_PROPERTY of ScrubberWaveform.
PlaybackPill::PlaybackPill(MeetingViewModel& model, QWidget* parent)
    : WidgetBase(parent), m_model(&model), m_play(new PlaybackPillButton(this)), m_waveform(new ScrubberWaveform(this)),
      m_time(new QLabel(this)), m_speed(new PlaybackPillButton(this)),
      m_lens(new QPropertyAnimation(m_waveform, "scrubIntensity", this))
{
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    // The 8 point margins above and below plus the 30 point buttons make up kHeight, 46.
    row->setContentsMargins(8, 8, 16, 8);
    row->setSpacing(8);
    m_play->setFixedSize(30, 30);
    m_time->setFont(playbackPillFont());
    m_time->setTextInteractionFlags(Qt::NoTextInteraction);
    m_speed->setFont(playbackPillFont());
    m_speed->setFixedSize(30, 30);
    row->addWidget(m_play, 0, Qt::AlignVCenter);
    // The only item with a stretch factor, so the waveform takes the width the others leave.
    row->addWidget(m_waveform, 1, Qt::AlignVCenter);
    row->addWidget(m_time, 0, Qt::AlignVCenter);
    row->addWidget(m_speed, 0, Qt::AlignVCenter);
    m_lens->setDuration(250);
    m_lens->setEasingCurve(MeetingStyle::stateChange(250).curve);

    connect(m_play, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->playback().togglePlayback();
    });
    connect(m_speed, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->playback().cycleSpeed();
    });
    // The waveform reports true again on each drag move; the comparison lets only real changes
    // through to the model.
    connect(m_waveform, &ScrubberWaveform::scrubStateChanged, this, [this](bool scrubbing) {
        if (m_model && m_model->scrubbing() != scrubbing)
            m_model->setScrubbing(scrubbing);
    });
    // Positions during a drag: a fraction of 0.25 in a 200 second meeting scrubs to 50 seconds.
    // The end of a drag, and each keyboard or accessibility seek, arrives through seekEnded
    // instead and is committed.
    connect(m_waveform, &ScrubberWaveform::seekRequested, this, [this](double fraction) {
        if (m_model)
            m_model->playback().scrub(fraction * m_model->session().duration);
    });
    connect(m_waveform, &ScrubberWaveform::seekEnded, this, [this](double fraction) {
        if (m_model)
            m_model->playback().commitSeek(fraction * m_model->session().duration);
    });
    connect(&model, &MeetingViewModel::isPlayingChanged, this, &PlaybackPill::showPlaying);
    connect(&model, &MeetingViewModel::playbackUnavailableChanged, this, &PlaybackPill::showPlaying);
    connect(&model, &MeetingViewModel::sessionChanged, this, &PlaybackPill::showSession);
    connect(&model, &MeetingViewModel::scrubbingChanged, this, &PlaybackPill::showScrubbing);
    connect(&model, &MeetingViewModel::speedChanged, this, &PlaybackPill::showSpeed);
    connect(&model.playbackPosition(), &MeetingPlaybackPosition::playheadChanged, this, &PlaybackPill::showPlayhead);
    // The signals report later changes only, so the first state is pulled here. showSession
    // measures with the label's font, which must be set by now, and it also shows the playhead.
    showPlaying();
    showSession();
    showScrubbing();
    showSpeed();
}

void PlaybackPill::showPlaying()
{
    const bool playing = m_model->isPlaying();
    m_play->setSymbol(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
    m_play->setAccessibleName(playing ? tr("Pause playback") : tr("Play playback"));
    m_play->setEnabled(!m_model->playbackUnavailable());
}

void PlaybackPill::showSession()
{
    m_waveform->setBars(m_model->session().waveform);
    // An arrow key moves five seconds.
    const double duration = m_model->session().duration;
    // The step is a fraction: 200 seconds give 5 / 200 = 0.025. At five seconds or less one key
    // press spans the whole meeting, which also keeps a zero duration out of the division.
    m_waveform->setKeyStep(duration > 5 ? 5 / duration : 1);
    // As wide as the longest time this meeting can show, so the label never
    // changes width while it plays.
    m_time->setFixedWidth(
        int(std::ceil(QFontMetricsF(m_time->font()).horizontalAdvance(timePlaceholder(m_model->session().duration)))) +
        1);
    showPlayhead();
}

void PlaybackPill::showPlayhead()
{
    const double duration = m_model->session().duration;
    const double playhead = m_model->playbackPosition().playhead();
    // Progress goes in before the value text, because setValueText may send an accessibility event
    // that carries the current progress. A session without a duration shows progress 0.
    m_waveform->setProgress(duration > 0 ? playhead / duration : 0);
    m_time->setText(formatMeetingDuration(playhead));
    m_waveform->setValueText(tr("%1 of %2").arg(m_time->text(), formatMeetingDuration(duration)));
}

void PlaybackPill::showScrubbing()
{
    const bool scrubbing = m_model->scrubbing();
    const double target = scrubbing && !m_reducedMotion ? 1.0 : 0.0;
    // A running animation is stopped first, and the new one starts from the intensity reached so
    // far: a drag released halfway through the growth shrinks from there without a jump.
    m_lens->stop();
    // With reduced motion the target is 0 even while scrubbing, so no lens appears. A hidden pill,
    // as during construction, takes its final state at once.
    if (m_reducedMotion || !isVisible()) {
        m_waveform->setScrubIntensity(target);
    } else {
        m_lens->setStartValue(m_waveform->scrubIntensity());
        m_lens->setEndValue(target);
        m_lens->start();
    }
    colourTime();
}

void PlaybackPill::colourTime()
{
    QPalette palette = m_time->palette();
    const auto token = m_model->scrubbing() ? MeetingStyle::Color::ink : MeetingStyle::Color::tertiaryText;
    // The colour is resolved against the pill's palette, not the label's own, which this method
    // overwrites. Setting the label's palette sends no palette change to the pill, so changeEvent
    // isn't entered again.
    palette.setColor(QPalette::WindowText, MeetingStyle::color(token).resolved(this->palette()));
    m_time->setPalette(palette);
}

void PlaybackPill::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Resolved for light or dark: a switch of the palette resolves it again.
    if (event->type() == QEvent::PaletteChange)
        colourTime();
}

void PlaybackPill::showSpeed()
{
    m_speed->setText(speedText(int(m_model->speed())));
    m_speed->setAccessibleName(tr("Playback speed %1").arg(m_speed->text()));
}

} // namespace velm
