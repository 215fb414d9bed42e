#pragma once

#include "MeetingVoices.h"
#include "support/LoopbackHttpServer.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace velm::test {

/// An OpenAI-compatible transcription endpoint on the loopback interface
/// that hears a meeting script: each upload's sentences are found by their
/// waveforms and answered with their texts and times, as a speech model
/// would answer real speech. Runs on the test's event loop.
class MeetingSpeechServer {
public:
    struct Answer {
        qint64 atNs = 0; ///< CLOCK_MONOTONIC when it was answered.
        double uploadSeconds = 0;
        QList<int> sentences; ///< Indexes into the script, in order.
    };

    explicit MeetingSpeechServer(const MeetingScript& script);
    bool listen() { return m_server.listen(); }
    quint16 port() const { return m_server.port(); }

    const QList<Answer>& answers() const { return m_answers; }
    int rejected() const { return m_rejected; }
    QString lastProblem() const { return m_lastProblem; }
    /// Sentences answered before `beforeNs`, each once, in script order.
    QList<int> sentencesAnsweredBefore(qint64 beforeNs) const;
    /// A line per answer, for failure messages.
    QString describe() const;

    /// The next upload is heard as usual but answered only at
    /// releaseHeldAnswer(), so the test can see what the application shows
    /// while it waits for its transcription.
    void holdNextAnswer() { m_holdNext = true; }
    bool isHoldingAnAnswer() const { return bool(m_heldAnswer); }
    void releaseHeldAnswer();

    /// The next upload is refused (503), as an overloaded server would.
    void refuseNextAnswer() { m_refuseNext = true; }
    int refused() const { return m_refused; }

    /// The samples of a 16-bit PCM WAV file at 16 kHz mono; none otherwise.
    static std::optional<std::vector<float>> decodeWav(const QByteArray& bytes);

private:
    LoopbackHttpServer::Response answer(const LoopbackHttpServer::Request& request);

    const MeetingScript& m_script;
    SentenceRecogniser m_recogniser;
    LoopbackHttpServer m_server;
    QList<Answer> m_answers;
    int m_rejected = 0;
    QString m_lastProblem;
    bool m_holdNext = false;
    bool m_refuseNext = false;
    int m_refused = 0;
    std::function<void()> m_heldAnswer;
};

} // namespace velm::test
