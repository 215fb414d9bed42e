/*
 * Turns a stream of confirmed and tentative speech text into a fixed-height area that reveals new
 * words character by character and follows them with a cursor. Text signals are debounced,
 * composed by m_handler, and split into m_stableText and m_animatingText; refresh() then lays both
 * out, sizes the area, announces changes and requests a repaint. Frames are scheduled one at a
 * time and only while something moves. Engine states move the model's phase from inactive through
 * finalizing to completed, and the phase decides which text, height and scroll position apply. Two
 * counters, m_generation and m_animationId, make delayed callbacks that have been overtaken do
 * nothing.
 */
#include "ui/recording/RealtimeTranscriptView.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/motion/DisplayTicker.h"
#include "ui/motion/MotionClock.h"
#include "ui/motion/ReducedMotion.h"
#include "ui/motion/WindowPresence.h"
#include "ui/recording/RealtimeTranscriptAccessible.h"
#include "ui/recording/RecordingViewModel.h"
#include "util/Logger.h"

#include <QEvent>
#include <QImage>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace velm {

namespace {

/// Whether `a` followed by `b` reads as `c` followed by `d`, without
/// joining them: each pair holds the whole dictation.
bool sameJoined(QStringView a, QStringView b, QStringView c, QStringView d)
{
    // Equal totals are what keep the slices below in range: once `a` is the shorter head, `rest`
    // can't exceed the size of `b`.
    if (a.size() + b.size() != c.size() + d.size())
        return false;
    if (a.size() > c.size()) {
        std::swap(a, c);
        std::swap(b, d);
    }
    // With "ab"+"cd" against "abc"+"d", rest is 1: "ab" matches the start of "abc", the "c" that
    // begins `b` matches what is left of it, and the remaining "d" matches `d`.
    const qsizetype rest = c.size() - a.size();
    return c.first(a.size()) == a && b.first(rest) == c.sliced(a.size()) && b.sliced(rest) == d;
}

// 0 at the start of a cycle, 1 halfway, eased in and out.
double pulse(double seconds, double period)
{
    return (1 - std::cos(2 * std::numbers::pi * seconds / period)) / 2;
}

// These times are in seconds, as motionClockNow() is used here; kRevealMs is in milliseconds, to
// match the per-character timing it is combined with.
constexpr double kShimmerDelay = 0.5;
constexpr double kShimmerPeriod = 2.0;
constexpr double kBlinkPeriod = 1.8;
constexpr double kRevealMs = RevealAppearance::kSeconds * 1000;
// The fades (six steps each), the cursor's pulses and the shimmer at a
// third of the display's rate: a repaint costs about as much as what it
// draws, and at 30 a second the reveal alone took over 2 % of a core.
constexpr double kFramesPerSecond = 20;
// Words after this long without new ones are a new start.
constexpr double kPauseSeconds = 1.0;
// The idle bars: base heights, pulse periods and delays.
constexpr double kIdleHeights[3] = {4, 6, 5};
// The periods and delays differ from bar to bar, so the three don't rise and fall together.
constexpr double kIdlePeriods[3] = {1.1, 0.9, 1.3};
constexpr double kIdleDelays[3] = {0, 0.15, 0.35};

} // namespace

// The engine state is taken from the model at construction, so followEngineState() acts only on
// later changes. The level timer is set up here but started by showEvent(), and the closing
// refresh() gives the layout its first content.
RealtimeTranscriptView::RealtimeTranscriptView(RecordingViewModel& model, DelayScheduler& scheduler, QWidget* parent)
    : WidgetBase(parent), m_model(model), m_scheduler(scheduler), m_engineState(model.recordingState()),
      m_levelTimer(new QTimer(this)), m_ticker(new DisplayTicker([this] { advanceFrame(); }, this)),
      m_presence(new WindowPresence(*this, this))
{
    setObjectName(QStringLiteral("RealtimeTranscriptView"));
    setAttribute(Qt::WA_TranslucentBackground);
    RealtimeTranscriptAccessible::install();
    m_ticker->followWindowOf(this);
    connect(m_presence, &WindowPresence::presentChanged, this, [this] { updateTicker(); });
    setFixedHeight(int(kMinHeight) + 1);
    // Sampled here on the main thread, where the level list is replaced.
    m_levelTimer->setInterval(kLevelIntervalMs);
    connect(m_levelTimer, &QTimer::timeout, this, &RealtimeTranscriptView::sampleAudioLevel);
    connect(&m_model, &RecordingViewModel::realtimeTextChanged, this, &RealtimeTranscriptView::scheduleUpdate);
    connect(&m_model, &RecordingViewModel::viewStateInputsChanged, this, &RealtimeTranscriptView::followEngineState);
    connect(&ReducedMotion::shared(), &ReducedMotion::changed, this, [this] {
        updateTicker();
        update();
    });
    refresh();
}

RealtimeTranscriptView::~RealtimeTranscriptView()
{
    // The window closes in QWidget's destructor, once this view's members are
    // gone: the presence it then reports must not reach them.
    disconnect(m_presence, nullptr, this, nullptr);
}

// Pins the choice for this view; from then on the shared setting no longer decides. Frames are
// started or stopped to suit, and the repaint shows the tail and cursor in their new form at once.
void RealtimeTranscriptView::setReduceMotion(bool on)
{
    m_reduceMotionPinned = on;
    updateTicker();
    update();
}

bool RealtimeTranscriptView::reduceMotion() const
{
    return m_reduceMotionPinned ? *m_reduceMotionPinned : ReducedMotion::shared().isOn();
}

// Returns the view to the state before a dictation. Raising both counters disarms a debounced
// update and a reveal's end that are still scheduled, which would otherwise bring old text back.
// The phase has to be inactive before refresh(), since content, height and scroll offset all
// depend on it.
void RealtimeTranscriptView::reset()
{
    m_handler.clear();
    m_stableText.clear();
    m_animatingText.clear();
    ++m_animationId;
    ++m_generation;
    // The first words of a dictation come after a pause.
    m_revealStartedAt = -std::numeric_limits<double>::infinity();
    m_everHadAudio = false;
    m_highWater = 0;
    m_contentHeight = 0;
    m_userScroll = 0;
    m_model.setRealtimePhase(RealtimePhase::inactive);
    refresh();
}

// Debounces the model's text. Each call raises m_generation, so of three calls within the delay,
// numbered 5, 6 and 7, only the callback holding 7 runs. Outside the inactive phase the text is
// ignored, because by then the view shows settled text or the result.
void RealtimeTranscriptView::scheduleUpdate(const QString& confirmed, const QString& hypothesis)
{
    if (m_model.realtimePhase() != RealtimePhase::inactive)
        return;
    ++m_generation;
    // An empty text clears the view without waiting for the debounce. The generation was already
    // raised, so an earlier text still waiting can't reappear afterwards.
    if (confirmed.isEmpty() && hypothesis.isEmpty()) {
        m_handler.clear();
        m_stableText.clear();
        m_animatingText.clear();
        ++m_animationId;
        refresh();
        return;
    }
    const int generation = m_generation;
    // The scheduler may call back after the view is destroyed; the guarded pointer is then null
    // and the callback does nothing. The other delayed callbacks here use the same guard.
    QPointer<RealtimeTranscriptView> self(this);
    m_scheduler.schedule(kDebounceSeconds, [self, confirmed, hypothesis, generation] {
        if (self && self->m_generation == generation)
            self->runUpdate(confirmed, hypothesis, generation);
    });
}

void RealtimeTranscriptView::runUpdate(const QString& confirmed, const QString& hypothesis, int generation)
{
    const QString text = m_handler.compose(confirmed, hypothesis);
    if (!m_animatingText.isEmpty()) {
        // The same words may arrive again with a different split between confirmed and hypothesis.
        // Restarting the reveal for them would make characters already in view fade in a second
        // time.
        if (sameJoined(m_stableText, m_animatingText, text, {})) {
            logDebug("[RecordingView] Already animating to target, continuing");
            return;
        }
        // A newer text cuts the running reveal short.
        m_handler.commitAnimatingText();
        m_stableText = m_handler.stableText();
        m_animatingText.clear();
        ++m_animationId;
    }
    // Counted after the running reveal was committed and before the new text is processed, so that
    // the difference below measures what this update adds.
    const int shownWords = m_handler.displayedWordCount();
    const RealtimeAnimationResult result = m_handler.processComposed(text);
    if (generation != m_generation)
        return;
    m_stableText = result.stableText;
    if (result.animatingText.isEmpty()) {
        m_animatingText.clear();
    } else if (const int words = m_handler.displayedWordCount() - shownWords; words > kInstantWordCount) {
        logDebug(QStringLiteral("[RecordingView] Large addition (%1 words) - instant show").arg(words));
        m_stableText = result.stableText + result.animatingText;
        m_animatingText.clear();
    } else {
        startReveal(result.animatingText);
        return;
    }
    refresh();
}

// Starts fading in `text` behind the settled text and schedules the reveal's end. The pause is
// judged first, because isRevealing() reads the layout's previous content and the old start time,
// both of which are replaced below.
void RealtimeTranscriptView::startReveal(const QString& text)
{
    const bool afterPause = !isRevealing() && motionClockNow() - m_revealStartedAt > kPauseSeconds;
    const int id = ++m_animationId;
    m_animatingText = text;
    m_revealStartedAt = motionClockNow();
    refresh();
    // Words after a pause fade in from the next display frame; while words
    // stream the frames keep their pace.
    if (afterPause) {
        // The refresh() above may already have scheduled a paced frame, up to 50 ms away. It is
        // dropped in favour of the ticker's next display frame, so that only one source of frames
        // is active.
        if (m_nextFrame)
            m_nextFrame->cancel();
        m_nextFrame.reset();
        m_ticker->begin();
    }
    const RevealTiming timing = RevealTiming::of(text);
    QPointer<RealtimeTranscriptView> self(this);
    // The timing is in milliseconds and the scheduler takes seconds; the extra 150 ms puts the
    // commit after the nominal duration. The captured id ties this callback to its own reveal.
    m_scheduler.schedule((timing.duration + 150) / 1000.0, [self, id] {
        if (self)
            self->finishReveal(id);
    });
}

void RealtimeTranscriptView::finishReveal(int id)
{
    // A newer reveal, a reset or a cut-short reveal has raised the counter, and the tail this
    // callback was meant to settle is no longer the current one.
    if (id != m_animationId)
        return;
    m_handler.commitAnimatingText();
    m_stableText = m_handler.stableText();
    m_animatingText = m_handler.animatingText();
    // The text the tail was cut from: the layout takes it as it stands.
    if (m_model.realtimePhase() == RealtimePhase::inactive && m_animatingText.isEmpty())
        m_layout.settleTail(m_stableText);
    refresh();
}

// The signal also fires for inputs other than the engine state, so the state last handled is kept
// and each transition runs once. A live dictation with text on screen goes to finalizing on
// processing and to completed on printing or complete.
void RealtimeTranscriptView::followEngineState()
{
    const RecordingState state = m_model.recordingState();
    if (state == m_engineState)
        return;
    m_engineState = state;
    switch (state) {
    case RecordingState::initializing: reset(); break;
    case RecordingState::processing:
        if (m_model.dictationFromFile()) {
            reset();
            break;
        }
        // With no live text there is nothing to settle or shimmer. The phase stays inactive and
        // the refresh lets content() pick up the processing state.
        if (!m_model.realtimeOutput() || (m_stableText.isEmpty() && m_animatingText.isEmpty())) {
            refresh();
            break;
        }
        // Streaming is over: what is on screen settles and shimmers.
        m_model.setRealtimePhase(RealtimePhase::finalizing);
        m_shimmerStartedAt = motionClockNow();
        if (!m_animatingText.isEmpty()) {
            m_handler.commitAnimatingText();
            m_stableText = m_handler.stableText();
            m_animatingText.clear();
        }
        refresh();
        break;
    case RecordingState::printing:
    case RecordingState::complete:
        // Whichever of printing and complete comes first takes the result; the second finds the
        // phase already completed and leaves the text and the user's scroll position alone.
        if (m_model.realtimePhase() == RealtimePhase::finalizing) {
            m_stableText = m_model.resultText();
            m_model.setRealtimePhase(RealtimePhase::completed);
            m_userScroll = 0;
            refresh();
        }
        break;
    case RecordingState::ready:
    case RecordingState::recording: break;
    }
}

void RealtimeTranscriptView::sampleAudioLevel()
{
    const std::vector<int>& levels = m_model.levels();
    if (levels.empty()) {
        const double before = m_audioLevel;
        m_audioLevel *= 0.85;
        if (m_audioLevel < 0.01)
            m_audioLevel = 0;
        if (m_audioLevel != before)
            applyAudioLevel(m_audioLevel);
        return;
    }
    // Only the newest 20 entries count, or all of them when there are fewer. A loudest entry of 9
    // gives 9 / 15 = 0.6, and anything from 15 up gives 1.
    const auto from = levels.size() > 20 ? levels.end() - 20 : levels.begin();
    const int loudest = *std::max_element(from, levels.end());
    applyAudioLevel(std::clamp(loudest / 15.0, 0.0, 1.0));
}

void RealtimeTranscriptView::applyAudioLevel(double level)
{
    const double before = m_audioLevel;
    const bool hadAudio = m_everHadAudio;
    // Rises at once, falls by 15 % a tick.
    m_audioLevel = m_audioLevel < level ? level : std::max(level, m_audioLevel * 0.85);
    if (level > 0.05)
        m_everHadAudio = true;
    if (m_everHadAudio != hadAudio) {
        refresh();
        return;
    }
    if (m_audioLevel == before)
        return;
    // The cursor's box comes from the layout and doesn't depend on the bar heights, so this one
    // rectangle covers both the old bars and the new.
    const QRect was = viewRectOf(m_layout.cursorBox(revealedCharacters()));
    m_bars = cursorBars(m_audioLevel, *QRandomGenerator::global());
    updateTicker();
    // While frames run the next one paints the bars with what else moved.
    if (framesRun())
        m_pendingRepaint |= was;
    else
        update(was);
}

// Sizes the widget to the content, with one extra pixel row for the divider. Fixing a new height
// can cause a resize, whose handler lays out and comes back here; the comparison with the current
// height ends that loop.
void RealtimeTranscriptView::setContentHeight(qreal height)
{
    m_contentHeight = height;
    // While recording the area never shrinks.
    if (m_model.realtimePhase() != RealtimePhase::completed)
        m_highWater = std::max(m_highWater, height);
    const int area = int(std::ceil(areaHeight()));
    if (this->height() != area + 1)
        setFixedHeight(area + 1);
}

// Height of the area without the divider row. The completed result is measured by its own height
// and may therefore be smaller than the area was while recording; the other phases use the
// high-water mark.
qreal RealtimeTranscriptView::areaHeight() const
{
    const qreal shown = m_model.realtimePhase() == RealtimePhase::completed ? m_contentHeight : m_highWater;
    return std::min(kMaxHeight, std::max(kMinHeight, shown));
}

bool RealtimeTranscriptView::topFades() const
{
    const qreal shown = m_model.realtimePhase() == RealtimePhase::completed ? m_contentHeight : m_highWater;
    return shown >= kMaxHeight;
}

// The result is read from the model when completed, while finalizing shows what was on screen.
// Both are settled content without a tail; only the inactive phase passes on the tail and the
// audio state that chooses the cursor.
RealtimeTranscriptContent RealtimeTranscriptView::content() const
{
    switch (m_model.realtimePhase()) {
    case RealtimePhase::completed: return RealtimeTranscriptContent::settled(m_model.resultText());
    case RealtimePhase::finalizing: return RealtimeTranscriptContent::settled(m_stableText);
    case RealtimePhase::inactive: break;
    }
    return RealtimeTranscriptContent::streaming({m_stableText, m_animatingText, m_audioLevel, m_everHadAudio,
                                                 m_model.recordingState() == RecordingState::processing});
}

QString RealtimeTranscriptView::plainText() const
{
    if (m_model.realtimePhase() == RealtimePhase::completed)
        return m_model.resultText();
    return m_animatingText.isEmpty() ? m_stableText : m_stableText + m_animatingText;
}

// Counts the tail characters that have begun to appear. With a delay of 20 ms and 45 ms elapsed,
// floor(2.25) + 1 = 3: characters 0, 1 and 2 started at 0, 20 and 40 ms. With reduced motion the
// whole tail counts at once.
int RealtimeTranscriptView::revealedCharacters() const
{
    const int length = m_layout.tailLength();
    if (length == 0 || reduceMotion())
        return length;
    // Character i starts i delays after the reveal began; it is in view
    // (fading in) from its start.
    const double elapsed = (motionClockNow() - m_revealStartedAt) * 1000;
    if (!(elapsed >= 0))
        return 0;
    const double delay = m_layout.content().timing.delayPerCharacter;
    return int(std::min<double>(length, std::floor(elapsed / delay) + 1));
}

QString RealtimeTranscriptView::shownText() const
{
    if (m_layout.tailLength() == 0)
        return plainText();
    QString text = m_stableText;
    const QString tail = m_layout.tailText(0, revealedCharacters());
    if (!tail.isEmpty()) {
        // The tail's leading whitespace is not drawn; one space sets it apart.
        if (!text.isEmpty() && !text.back().isSpace())
            text += QLatin1Char(' ');
        text += tail;
    }
    return text;
}

// Tells whether frames are needed: for the shimmer, a reveal, the blinking cursor or the idle
// bars. Active bars are left out, because applyAudioLevel() requests their repaint when the level
// changes.
bool RealtimeTranscriptView::isAnimating() const
{
    if (reduceMotion())
        return false;
    if (m_model.realtimePhase() == RealtimePhase::finalizing || isRevealing())
        return true;
    const RealtimeTranscriptContent& shown = m_layout.content();
    return shown.cursor == RealtimeCursor::waiting || (shown.cursor == RealtimeCursor::waveform && !m_bars.active);
}

bool RealtimeTranscriptView::isRevealing() const
{
    const RealtimeTranscriptContent& shown = m_layout.content();
    if (shown.tail.isEmpty() || reduceMotion())
        return false;
    const double elapsed = (motionClockNow() - m_revealStartedAt) * 1000;
    // Characters that start late still need their full fade, so the reveal counts as running for
    // one fade beyond its nominal duration.
    return elapsed < shown.timing.duration + kRevealMs;
}

bool RealtimeTranscriptView::framesRun() const
{
    return m_nextFrame || m_ticker->state() == QAbstractAnimation::Running;
}

// Starts or stops the frames to match the current state, and may be called at any time. A frame
// already due is left as it is; rescheduling it on each call would let frequent updates push it
// back again and again.
void RealtimeTranscriptView::updateTicker()
{
    const bool run = isVisible() && isAnimating() && m_presence->isPresent();
    if (!run) {
        m_ticker->cancel();
        if (m_nextFrame)
            m_nextFrame->cancel();
        m_nextFrame.reset();
        return;
    }
    if (framesRun() || m_ticker->isWaitingForWindow())
        return;
    QPointer<RealtimeTranscriptView> self(this);
    m_nextFrame = m_scheduler.schedule(1 / kFramesPerSecond, [self] {
        if (!self)
            return;
        // Cleared before the frame runs: advanceFrame() ends in updateTicker(), which would take a
        // handle still set for a pending frame and schedule no further one.
        self->m_nextFrame.reset();
        self->advanceFrame();
    });
}

void RealtimeTranscriptView::advanceFrame()
{
    // The display's frame after a pause is one frame; the next ones keep the pace.
    m_ticker->cancel();
    // The shimmer recolours all of the text, so no smaller rectangle would do.
    if (m_model.realtimePhase() == RealtimePhase::finalizing) {
        update();
        m_pendingRepaint = {};
        updateTicker();
        return;
    }
    // Only what moves: the characters coming into view and the cursor; and
    // nothing when none of them looks different from the last frame.
    const int revealed = revealedCharacters();
    const RealtimeTranscriptContent& shown = m_layout.content();
    const bool pulses =
        shown.cursor == RealtimeCursor::waiting || (shown.cursor == RealtimeCursor::waveform && !m_bars.active);
    bool changed = !m_pendingRepaint.isEmpty() || pulses || revealed != m_lastRevealed;
    QRectF moving;
    if (!shown.tail.isEmpty()) {
        const double elapsed = (motionClockNow() - m_revealStartedAt) * 1000;
        // The number of characters surely past their fade. If the time left after subtracting one
        // fade is 90 ms and the delay is 20 ms, this is 4, and repainting begins one character
        // earlier, at index 3. The clamp covers the start, where the difference is negative, and
        // the end of the tail.
        const int settled = std::clamp(
            int(std::floor((elapsed - kRevealMs) / shown.timing.delayPerCharacter)), 0, m_layout.tailLength());
        // Characters from `settled` on may still be fading in.
        changed = changed || settled < revealed;
        moving = m_layout.tailBounds(std::max(0, settled - 1), revealed);
    }
    if (changed) {
        const QRect rect = viewRectOf(moving | m_layout.cursorBox(revealed));
        // The previous frame's rectangle is included so that the cursor is erased where it stood
        // and characters whose fade ended between two frames get their final look.
        update(rect | m_lastMoving | m_pendingRepaint);
        m_lastMoving = rect;
    }
    m_lastRevealed = revealed;
    m_pendingRepaint = {};
    updateTicker();
}

// The common path after a change of text, phase or cursor. Scroll offset and height are taken
// before relayout(), since a difference in either means that everything on screen has moved and a
// partial repaint would leave old pixels behind.
void RealtimeTranscriptView::refresh()
{
    const qreal scrolledBefore = scrollOffset();
    const int heightBefore = height();
    relayout();
    // What a screen reader reads, compared in its two parts: the text moves
    // from the tail to the settled part at each reveal's end unchanged.
    const bool completed = m_model.realtimePhase() == RealtimePhase::completed;
    const QString& head = completed ? m_model.resultText() : m_stableText;
    const QString tail = completed ? QString() : m_animatingText;
    if (!sameJoined(head, tail, m_spokenHead, m_spokenTail))
        KitAccessibility::notify(this, QAccessible::NameChanged);
    m_spokenHead = head;
    m_spokenTail = tail;
    // Words added at the end repaint from their line down, not the lines
    // above them that stayed where they were.
    if (scrollOffset() != scrolledBefore || height() != heightBefore || m_layout.changedFrom() <= 0)
        update();
    else
        update(viewRectOf(QRectF(-kPadding, m_layout.changedFrom(), width(), height() + scrolledBefore)) & rect());
    // New content may begin or end an animation, so the frames are reconsidered after the layout
    // is current.
    updateTicker();
}

void RealtimeTranscriptView::relayout()
{
    // The text width is kept at 1 or more, as a very narrow widget would otherwise give zero or a
    // negative width.
    m_layout.setContent(content(), font(), std::max<qreal>(1, width() - 2 * kPadding));
    setContentHeight(m_layout.height() + 2 * kPadding);
}

qreal RealtimeTranscriptView::scrollOffset() const
{
    const qreal overflow = std::max<qreal>(0, m_contentHeight - areaHeight());
    // The words being spoken stay in view; the result opens at its top.
    if (m_model.realtimePhase() == RealtimePhase::completed)
        return std::clamp<qreal>(m_userScroll, 0, overflow);
    return overflow;
}

// Maps content coordinates to the widget: padding, the divider row and the scroll offset, so the
// layout must be current. The 6 pixels around it leave room for ink that reaches past its box. An
// invalid rectangle becomes an empty one, which adds nothing when united with others.
QRect RealtimeTranscriptView::viewRectOf(const QRectF& contentRect) const
{
    if (!contentRect.isValid())
        return {};
    return contentRect.translated(kPadding, 1 + kPadding - scrollOffset()).toAlignedRect().adjusted(-6, -6, 6, 6);
}

QColor RealtimeTranscriptView::textColor(double now) const
{
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    const QColor bright = dark ? QColor(0xff, 0xff, 0xff) : QColor(0, 0, 0);
    if (m_model.realtimePhase() != RealtimePhase::finalizing || reduceMotion())
        return bright;
    const double since = now - m_shimmerStartedAt - kShimmerDelay;
    if (since <= 0)
        return bright;
    const QColor dim = dark ? QColor(0x71, 0x71, 0x7a) : QColor(0xa1, 0xa1, 0xaa);
    // The colour swings from bright to dim and back: half a second into a cycle it is midway, at 1
    // s fully dim, at 2 s bright again. In the dark scheme the midway red is (255 + 113) / 2 =
    // 184.
    const double t = pulse(since, kShimmerPeriod);
    return QColor::fromRgbF(float(bright.redF() + (dim.redF() - bright.redF()) * t),
                            float(bright.greenF() + (dim.greenF() - bright.greenF()) * t),
                            float(bright.blueF() + (dim.blueF() - bright.blueF()) * t));
}

// Draws settled text, tail and cursor in content coordinates, with the clip moved the opposite way
// to match. The caller passes `now`, so the faded band and the rest of one paint get the same
// colour and fade stage.
void RealtimeTranscriptView::paintContent(QPainter& painter, const QRectF& clip, double now) const
{
    painter.save();
    const QPointF origin(kPadding, 1 + kPadding - scrollOffset());
    painter.translate(origin);
    const QRectF contentClip = clip.translated(-origin);
    const QColor color = textColor(now);
    m_layout.drawSettled(painter, color, contentClip);
    const int revealed = revealedCharacters();
    const double elapsed = (now - m_revealStartedAt) * 1000;
    const double delay = m_layout.content().timing.delayPerCharacter;
    const bool still = reduceMotion();
    for (int i = 0; i < revealed; ++i)
        m_layout.drawTailCharacter(painter, i, color,
                                   still ? RevealAppearance{1, 0} : RevealAppearance::at(elapsed - i * delay), contentClip);
    paintCursor(painter, now);
    painter.restore();
}

void RealtimeTranscriptView::paintCursor(QPainter& painter, double now) const
{
    const RealtimeCursor kind = m_layout.content().cursor;
    const QRectF box = m_layout.cursorBox(revealedCharacters());
    if (kind == RealtimeCursor::none || !box.isValid())
        return;
    QColor color = textColor(now);
    painter.setPen(Qt::NoPen);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal middle = box.center().y();
    if (kind == RealtimeCursor::waiting) {
        // The opacity moves between 1 and 0.2, so the cursor dims without vanishing; with reduced
        // motion it stays opaque.
        if (!reduceMotion())
            color.setAlphaF(float(1 - 0.8 * pulse(now, kBlinkPeriod)));
        painter.setBrush(color);
        const qreal height = RealtimeTranscriptLayout::kFontPixels;
        painter.drawRoundedRect(QRectF(box.x(), middle - height / 2, box.width(), height), 1, 1);
        return;
    }
    painter.setBrush(color);
    for (int bar = 0; bar < 3; ++bar) {
        qreal height = m_bars.heights[size_t(bar)];
        if (!m_bars.active) {
            // Idle bars swing between 70 and 100 % of their base height, but not below 3 pixels:
            // the first, with base 4, would shrink to 2.8 and is held at 3.
            const double scale = reduceMotion() ? 1.0 : 0.7 + 0.3 * pulse(now - kIdleDelays[bar], kIdlePeriods[bar]);
            height = std::max(3.0, kIdleHeights[bar] * scale);
        }
        // The bars are 2 wide and start at 6, 10 and 14, so the last ends at 16, the full width
        // the layout reserves for this cursor.
        painter.drawRoundedRect(QRectF(box.x() + 6 + bar * 4, middle - height / 2, 2, height), 1, 1);
    }
}

void RealtimeTranscriptView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // The divider above the text.
    QColor line = palette().color(QPalette::WindowText);
    line.setAlphaF(0.12);
    painter.fillRect(QRectF(0, 0, width(), 1), line);
    const double now = motionClockNow();
    const QRectF area(0, 1, width(), height() - 1);
    QRectF clip = area & QRectF(event->rect());
    if (topFades()) {
        // Once the area is full its top edge fades out: the band is drawn
        // apart and masked, so that what lies behind the window still shows.
        const QRectF band(0, 1, width(), kFadeHeight);
        if (clip.intersects(band)) {
            const qreal ratio = devicePixelRatioF();
            // The band is rendered at device resolution: at a ratio of 2, a width of 300 becomes
            // 600 pixels. The ratio must be set before painting so that the drawing below can keep
            // using logical coordinates, and the fill is needed because a new image's pixels are
            // uninitialised.
            QImage image((band.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            QPainter layer(&image);
            // paintContent() draws in widget coordinates, where the band starts below the divider;
            // the shift brings its top to the image's first row. It is undone before the mask is
            // drawn, which uses the image's own coordinates.
            layer.translate(0, -band.top());
            paintContent(layer, band, now);
            layer.resetTransform();
            QLinearGradient fade(0, 0, 0, kFadeHeight);
            fade.setColorAt(0, Qt::transparent);
            fade.setColorAt(1, Qt::black);
            // This mode keeps the text already drawn and multiplies it by the gradient's alpha, so
            // only the alpha of the black matters and not its colour.
            layer.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            layer.fillRect(QRectF(0, 0, band.width(), kFadeHeight), fade);
            layer.end();
            painter.drawImage(band.topLeft(), image);
        }
        // The band has been painted through the image; drawing it again below would put unfaded
        // text over the fade.
        clip &= QRectF(0, band.bottom(), width(), height() - band.bottom());
    }
    if (clip.isEmpty())
        return;
    painter.setClipRect(clip);
    paintContent(painter, clip, now);
}

// Scrolls only a completed result that is taller than the area; otherwise the event goes to the
// base class. Exact pixel deltas are preferred, and without them a wheel notch of 120 units moves
// 40 pixels, so turning one notch down raises the offset by 40 until the end of the text.
void RealtimeTranscriptView::wheelEvent(QWheelEvent* event)
{
    if (m_model.realtimePhase() != RealtimePhase::completed || m_contentHeight <= areaHeight()) {
        QWidget::wheelEvent(event);
        return;
    }
    const QPoint pixels = event->pixelDelta();
    const qreal step = !pixels.isNull() ? pixels.y() : event->angleDelta().y() / 120.0 * 40;
    m_userScroll = std::clamp<qreal>(scrollOffset() - step, 0, m_contentHeight - areaHeight());
    update();
    event->accept();
}

void RealtimeTranscriptView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Levels are sampled only while the view is shown; hideEvent() stops the timer again.
    m_levelTimer->start();
    refresh();
}

void RealtimeTranscriptView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_levelTimer->stop();
    // The widget no longer counts as visible here, so this cancels the ticker and any scheduled
    // frame.
    updateTicker();
}

void RealtimeTranscriptView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A new width changes the line breaks. A resize that came from setContentHeight() alone leaves
    // width and content as they were, and the layout has nothing to redo.
    relayout();
}

void RealtimeTranscriptView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        relayout();
    // Colours are read from the palette at each paint, so a palette change needs a repaint but no
    // new layout.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        update();
}

} // namespace velm
