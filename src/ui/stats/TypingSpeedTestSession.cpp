/*
 * Runs a typing test through three states: idle, running and completed. setTyped() drives it: the
 * first non-empty text starts the ticker, and a text that completes the sample stops it and fixes
 * the pending speed. Words, speed and accuracy are not stored but worked out on demand from the
 * sample, the text and the elapsed seconds. stopAndReset() leads back to idle, and the sample can
 * change only while no run is going.
 */
#include "ui/stats/TypingSpeedTestSession.h"

#include "ui/stats/StatsFigures.h"

#include <QRandomGenerator>
#include <QTimer>

namespace velm {

namespace {

class QtSecondTicker final : public SecondTicker {
public:
    QtSecondTicker() { m_timer.setInterval(1000); }
    void start(std::function<void()> tick) override
    {
        // Drops the callback of an earlier start; otherwise both would fire and each second would
        // count twice.
        m_timer.disconnect();
        QObject::connect(&m_timer, &QTimer::timeout, std::move(tick));
        m_timer.start();
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

} // namespace

TypingSpeedTestSession::TypingSpeedTestSession(SecondTicker* ticker, QObject* parent) : QObject(parent)
{
    if (!ticker) {
        m_ownedTicker = std::make_unique<QtSecondTicker>();
        ticker = m_ownedTicker.get();
    }
    m_ticker = ticker;
}

TypingSpeedTestSession::~TypingSpeedTestSession()
{
    // The tick callback captures this, and a ticker passed in by the caller may outlive the
    // session.
    m_ticker->stop();
}

QString TypingSpeedTestSession::sample() const
{
    return stats::typingSamples().at(m_sampleIndex);
}

int TypingSpeedTestSession::sampleCount() const
{
    return int(stats::typingSamples().size());
}

int TypingSpeedTestSession::correctWords() const
{
    return stats::correctWordCount(sample(), m_typed);
}

double TypingSpeedTestSession::wordsPerMinute() const
{
    return stats::wordsPerMinute(correctWords(), m_elapsed);
}

double TypingSpeedTestSession::accuracyPercent() const
{
    return stats::accuracyPercent(sample(), m_typed);
}

void TypingSpeedTestSession::setTyped(const QString& text)
{
    // Later edits are ignored, so the figures stay those of the finished run.
    if (m_completed)
        return;
    m_typed = text;
    if (!m_started && !text.isEmpty()) {
        m_started = true;
        if (!m_ticker->isActive())
            m_ticker->start([this] { tick(); });
        emit runningChanged();
    }
    m_currentIndex = stats::coveredCharacters(sample(), text);
    if (m_started && stats::completesTest(sample(), text))
        complete();
    emit changed();
}

void TypingSpeedTestSession::tick()
{
    ++m_elapsed;
    emit changed();
}

void TypingSpeedTestSession::complete()
{
    m_completed = true;
    m_ticker->stop();
    const int correct = correctWords();
    // 40 correct words in 30 seconds give 40 / 0.5 = 80; one word in 90 seconds gives 0.67, raised
    // to 1. With no full second or no correct word the pending speed stays empty.
    if (m_elapsed > 0 && correct > 0)
        m_pending = std::max(1.0, correct / (m_elapsed / 60.0));
    emit runningChanged();
}

void TypingSpeedTestSession::stopAndReset()
{
    // Read first, because isRunning() is computed from the flags cleared below.
    const bool wasRunning = isRunning();
    m_ticker->stop();
    m_elapsed = 0;
    m_typed.clear();
    m_currentIndex = 0;
    m_started = false;
    m_completed = false;
    m_pending.reset();
    if (wasRunning)
        emit runningChanged();
    emit changed();
}

void TypingSpeedTestSession::restart()
{
    stopAndReset();
}

bool TypingSpeedTestSession::changeSample(int index)
{
    if (isRunning())
        return false;
    const bool wasCompleted = m_completed;
    m_sampleIndex = index;
    // The finished text belongs to the old sample, so it goes with it.
    if (wasCompleted)
        stopAndReset();
    else
        emit changed();
    return true;
}

void TypingSpeedTestSession::previousSample()
{
    changeSample(m_sampleIndex == 0 ? sampleCount() - 1 : m_sampleIndex - 1);
}

void TypingSpeedTestSession::nextSample()
{
    changeSample((m_sampleIndex + 1) % sampleCount());
}

void TypingSpeedTestSession::shuffleSample(const std::function<int(int count)>& random)
{
    const int count = sampleCount();
    int drawn = random ? random(count) : int(QRandomGenerator::global()->bounded(count));
    drawn = std::clamp(drawn, 0, count - 1);
    // Drawing the current sample moves on by one: with 5 samples, index 4 becomes (4 + 1) % 5 = 0.
    changeSample(drawn == m_sampleIndex ? (drawn + 1) % count : drawn);
}

} // namespace velm
