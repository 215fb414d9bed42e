#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace velm {

/// A one-second clock; tests tick a fake one by hand.
class SecondTicker {
public:
    virtual ~SecondTicker() = default;
    virtual void start(std::function<void()> tick) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

/// One run of the typing-speed test: the chosen sample, what was typed, the
/// clock and the measured speed waiting for Save.
class TypingSpeedTestSession : public QObject {
    Q_OBJECT
public:
    /// Null ticker: a QTimer on this thread.
    explicit TypingSpeedTestSession(SecondTicker* ticker = nullptr, QObject* parent = nullptr);
    ~TypingSpeedTestSession() override;

    QString sample() const;
    int sampleIndex() const { return m_sampleIndex; }
    int sampleCount() const;
    const QString& typed() const { return m_typed; }
    int elapsedSeconds() const { return m_elapsed; }
    bool hasStarted() const { return m_started; }
    bool isCompleted() const { return m_completed; }
    bool isRunning() const { return m_started && !m_completed; }
    std::optional<double> pendingWordsPerMinute() const { return m_pending; }
    qsizetype currentIndex() const { return m_currentIndex; }

    int correctWords() const;
    double wordsPerMinute() const;
    double accuracyPercent() const;

    /// After every change of the hidden field's text (typed or pasted).
    void setTyped(const QString& text);
    void restart();
    /// Stops the clock and clears the run; the sample stays.
    void stopAndReset();

    void previousSample();
    void nextSample();
    /// A random other sample; `random` answers in [0, count).
    void shuffleSample(const std::function<int(int count)>& random = {});

signals:
    void changed();
    /// The clock started or stopped.
    void runningChanged();

private:
    void tick();
    void complete();
    bool changeSample(int index);

    SecondTicker* m_ticker;
    std::unique_ptr<SecondTicker> m_ownedTicker;
    int m_sampleIndex = 0;
    QString m_typed;
    int m_elapsed = 0;
    bool m_started = false;
    bool m_completed = false;
    std::optional<double> m_pending;
    qsizetype m_currentIndex = 0;
};

} // namespace velm
