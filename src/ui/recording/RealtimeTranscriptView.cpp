#include "ui/recording/RealtimeTranscriptView.h"

#include "ui/content/HtmlViewModule.h"
#include "ui/kit/DelayScheduler.h"
#include "ui/recording/RealtimeTranscriptHtml.h"
#include "ui/recording/RecordingViewModel.h"
#include "util/Logger.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace velm {

namespace {

int wordCount(const QString& text)
{
    return int(text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size());
}

} // namespace

RealtimeTranscriptView::RealtimeTranscriptView(RecordingViewModel& model, DelayScheduler& scheduler, QWidget* parent)
    : QWidget(parent), m_model(model), m_scheduler(scheduler), m_engineState(model.recordingState()),
      m_levelTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("RealtimeTranscriptView"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 1, 0, 0); // under the divider
    stack->setSpacing(0);
    setFixedHeight(int(kMinHeight) + 1);
    // Sampled here on the main thread, where the level list is replaced.
    m_levelTimer->setInterval(kLevelIntervalMs);
    connect(m_levelTimer, &QTimer::timeout, this, &RealtimeTranscriptView::sampleAudioLevel);
    connect(&m_model, &RecordingViewModel::realtimeTextChanged, this, &RealtimeTranscriptView::scheduleUpdate);
    connect(&m_model, &RecordingViewModel::viewStateInputsChanged, this, &RealtimeTranscriptView::followEngineState);
}

RealtimeTranscriptView::~RealtimeTranscriptView() = default;

void RealtimeTranscriptView::reset()
{
    m_handler.clear();
    m_stableText.clear();
    m_animatingText.clear();
    ++m_animationId;
    ++m_generation;
    m_everHadAudio = false;
    m_highWater = 0;
    m_contentHeight = 0;
    m_model.setRealtimePhase(RealtimePhase::inactive);
    refresh();
}

void RealtimeTranscriptView::scheduleUpdate(const QString& confirmed, const QString& hypothesis)
{
    if (m_model.realtimePhase() != RealtimePhase::inactive)
        return;
    ++m_generation;
    if (confirmed.isEmpty() && hypothesis.isEmpty()) {
        m_handler.clear();
        m_stableText.clear();
        m_animatingText.clear();
        ++m_animationId;
        refresh();
        return;
    }
    const int generation = m_generation;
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
        if (m_stableText + m_animatingText == text) {
            logDebug("[RecordingView] Already animating to target, continuing");
            return;
        }
        // A newer text cuts the running reveal short.
        m_handler.commitAnimatingText();
        m_stableText = m_handler.stableText();
        m_animatingText.clear();
        ++m_animationId;
    }
    const RealtimeAnimationResult result = m_handler.processComposed(text);
    if (generation != m_generation)
        return;
    // Counts only: the dictated words themselves stay out of the log.
    logDebug(QStringLiteral("[RecordingView] displayedWordCount=%1 stable=%2 animate=%3 characters")
                 .arg(m_handler.displayedWordCount())
                 .arg(result.stableText.size())
                 .arg(result.animatingText.size()));
    m_stableText = result.stableText;
    if (result.animatingText.isEmpty()) {
        m_animatingText.clear();
    } else if (const int words = wordCount(result.animatingText); words > kInstantWordCount) {
        logDebug(QStringLiteral("[RecordingView] Large addition (%1 words) - instant show").arg(words));
        m_stableText = result.stableText + result.animatingText;
        m_animatingText.clear();
    } else {
        startReveal(result.animatingText);
        return;
    }
    refresh();
}

void RealtimeTranscriptView::startReveal(const QString& text)
{
    const int id = ++m_animationId;
    m_animatingText = text;
    refresh();
    const RevealTiming timing = RevealTiming::of(text);
    QPointer<RealtimeTranscriptView> self(this);
    m_scheduler.schedule((timing.duration + 150) / 1000.0, [self, id] {
        if (self)
            self->finishReveal(id);
    });
}

void RealtimeTranscriptView::finishReveal(int id)
{
    if (id != m_animationId)
        return;
    m_handler.commitAnimatingText();
    m_stableText = m_handler.stableText();
    m_animatingText = m_handler.animatingText();
    refresh();
}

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
        if (!m_model.realtimeOutput() || (m_stableText.isEmpty() && m_animatingText.isEmpty()))
            break;
        // Streaming is over: what is on screen settles and shimmers.
        m_model.setRealtimePhase(RealtimePhase::finalizing);
        if (!m_animatingText.isEmpty()) {
            m_handler.commitAnimatingText();
            m_stableText = m_handler.stableText();
            m_animatingText.clear();
        }
        refresh();
        break;
    case RecordingState::printing:
    case RecordingState::complete:
        if (m_model.realtimePhase() == RealtimePhase::finalizing) {
            m_stableText = m_model.resultText();
            m_model.setRealtimePhase(RealtimePhase::completed);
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
        // At rest the page is left alone.
        if (m_audioLevel != before)
            refresh();
        return;
    }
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
    if (m_audioLevel != before || m_everHadAudio != hadAudio)
        refresh();
}

void RealtimeTranscriptView::setContentHeight(qreal height)
{
    m_contentHeight = height;
    // While recording the area never shrinks.
    if (m_model.realtimePhase() != RealtimePhase::completed)
        m_highWater = std::max(m_highWater, height);
    const int area = int(std::ceil(areaHeight()));
    if (m_html)
        m_html->widget()->setFixedHeight(area);
    if (m_plainText)
        m_plainText->setFixedHeight(area);
    setFixedHeight(area + 1);
    update();
}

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

QString RealtimeTranscriptView::body() const
{
    switch (m_model.realtimePhase()) {
    case RealtimePhase::completed: return RealtimeTranscriptHtml::htmlOf(m_model.resultText());
    case RealtimePhase::finalizing: return RealtimeTranscriptHtml::htmlOf(m_stableText);
    case RealtimePhase::inactive: break;
    }
    return RealtimeTranscriptHtml::body({m_stableText, m_animatingText, m_audioLevel, m_everHadAudio,
                                         m_model.recordingState() == RecordingState::processing});
}

QString RealtimeTranscriptView::plainText() const
{
    if (m_model.realtimePhase() == RealtimePhase::completed)
        return m_model.resultText();
    return m_animatingText.isEmpty() ? m_stableText : m_stableText + m_animatingText;
}

void RealtimeTranscriptView::refresh()
{
    if (m_plainText) {
        const QString text = plainText();
        if (m_plainText->text() != text) {
            m_plainText->setText(text);
            setContentHeight(m_plainText->heightForWidth(std::max(1, width())));
        }
        return;
    }
    if (!m_html)
        return;
    HtmlViewState state;
    state.body = body();
    state.audioLevel = m_audioLevel;
    state.shimmer = m_model.realtimePhase() == RealtimePhase::finalizing;
    state.finalized = m_model.realtimePhase() == RealtimePhase::completed;
    // The words being spoken stay in view once the text outgrows the area.
    state.autoScrollToBottom = !state.finalized;
    m_html->setState(state);
}

HtmlViewOptions RealtimeTranscriptView::htmlViewOptions()
{
    HtmlViewOptions options;
    options.bodyPaddingHorizontal = 8;
    options.bodyPaddingVertical = 8;
    // Scrolled to the newest words, the text fades out under the top edge.
    options.topScrollFade = true;
    return options;
}

void RealtimeTranscriptView::ensureHtmlView()
{
    if (m_html || m_plainText)
        return;
    m_html = HtmlViewModule::createView(htmlViewOptions(), this);
    if (!m_html) {
        showPlainText(HtmlViewModule::loadError());
        return;
    }
    m_html->widget()->setFixedHeight(int(areaHeight()));
    layout()->addWidget(m_html->widget());
    m_html->onContentHeightChanged(this, [this](double height) { setContentHeight(height); });
    refresh();
}

void RealtimeTranscriptView::showPlainText(const QString& reason)
{
    // Without the web engine the words still appear, as plain text; the
    // reason is in the log and on the area's tool tip.
    m_plainText = new QLabel(this);
    m_plainText->setObjectName(QStringLiteral("RealtimeTranscriptPlainText"));
    m_plainText->setTextFormat(Qt::PlainText);
    m_plainText->setWordWrap(true);
    m_plainText->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    m_plainText->setContentsMargins(8, 8, 8, 8);
    m_plainText->setToolTip(reason);
    m_plainText->setFixedHeight(int(areaHeight()));
    layout()->addWidget(m_plainText);
    refresh();
}

void RealtimeTranscriptView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    ensureHtmlView();
    m_levelTimer->start();
    refresh();
}

void RealtimeTranscriptView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_levelTimer->stop();
}

void RealtimeTranscriptView::paintEvent(QPaintEvent*)
{
    // The divider above the text.
    QPainter painter(this);
    QColor line = palette().color(QPalette::WindowText);
    line.setAlphaF(0.12);
    painter.fillRect(QRectF(0, 0, width(), 1), line);
}

} // namespace velm
