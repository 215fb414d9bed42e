#pragma once

#include "support/LoopbackHttpServer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace velm::test {

/// What a WAV upload holds.
struct WavUpload {
    bool valid = false;
    QString problem; ///< Why it is not valid.
    int sampleRate = 0;
    int channels = 0;
    double seconds = 0;
    double rms = 0; ///< Of all samples, full scale 1.0.

    static WavUpload inspect(const QByteArray& bytes);
};

/// An OpenAI-compatible transcription endpoint on the loopback interface,
/// run on the test's event loop. It answers with `sentence` only when the
/// upload is a 16-bit PCM WAV of speech (long and loud enough); anything else
/// gets a 400 with the reason, which the test then sees as text never
/// arriving.
class SpeechEndpoint {
public:
    static constexpr auto kPath = "/v1/audio/transcriptions";

    struct Expectation {
        QString sentence;
        double minimumSeconds = 0.5;
        double minimumRms = 0.01;
    };

    explicit SpeechEndpoint(Expectation expectation);
    bool listen() { return m_server.listen(); }
    quint16 port() const { return m_server.port(); }

    /// What the next transcriptions answer.
    void setSentence(const QString& sentence) { m_expectation.sentence = sentence; }
    /// The answers of the next transcriptions, one each in the order they
    /// arrive; `sentence` again once they are used up.
    void queueSentences(const QStringList& sentences) { m_queued = sentences; }
    /// Holds every answer this long, as a slow speech server does.
    void setAnswerDelayMs(int delayMs) { m_answerDelayMs = delayMs; }
    /// Keeps every answer until let go, as a speech server still at work.
    void holdAnswers(bool hold) { m_holding = hold; }
    /// Sends the answers held so far; how many.
    int releaseHeldAnswers();
    int heldAnswers() const { return int(m_held.size()); }
    int answered() const { return m_answered; }
    int rejected() const { return m_rejected; }
    QString lastProblem() const { return m_lastProblem; }
    WavUpload lastUpload() const { return m_lastUpload; }
    QByteArray lastModel() const { return m_lastModel; }
    /// Time the endpoint itself spent on the last request, in milliseconds.
    double lastServerMs() const { return m_lastServerMs; }
    /// CLOCK_MONOTONIC nanoseconds when the last request had fully arrived.
    qint64 lastArrivalNs() const { return m_lastArrivalNs; }

    /// The named form field of a multipart/form-data body, or none.
    static std::optional<QByteArray> formField(const QByteArray& contentType, const QByteArray& body,
                                               const QByteArray& name);

private:
    LoopbackHttpServer::Response answer(const LoopbackHttpServer::Request& request);

    Expectation m_expectation;
    QStringList m_queued;
    int m_answerDelayMs = 0;
    bool m_holding = false;
    std::vector<std::function<void()>> m_held;
    LoopbackHttpServer m_server;
    int m_answered = 0;
    int m_rejected = 0;
    QString m_lastProblem;
    WavUpload m_lastUpload;
    QByteArray m_lastModel;
    double m_lastServerMs = 0;
    qint64 m_lastArrivalNs = 0;
};

/// CLOCK_MONOTONIC in nanoseconds: one clock for the test and its helpers.
qint64 monotonicNs();

} // namespace velm::test
