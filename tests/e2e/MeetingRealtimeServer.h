#pragma once

#include "MeetingVoices.h"
#include "support/LoopbackHttpServer.h"
#include "support/LoopbackWebSocketServer.h"

#include <QList>
#include <QString>

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace velm::test {

/// A Deepgram-style realtime stream on the loopback interface that hears a
/// meeting script, with the account's key endpoint beside it. While a
/// sentence's audio arrives it answers interim results with the words heard
/// so far, laid out by the script's timing from where the sentence was found
/// in the stream; once the stream holds a short pause after a sentence found
/// by its waveform, it answers the final result. Runs on the thread it was
/// made on; the script repeats every `cycleSeconds`.
class MeetingRealtimeServer {
public:
    /// The first answer that held all of one occurrence of a sentence.
    struct Answer {
        qint64 atNs = 0; ///< CLOCK_MONOTONIC when it was sent.
        int sentence = 0;
        int round = 0; ///< Which repetition of the script.
        bool isFinal = false;
    };

    /// Silence in the stream after a sentence before its final result.
    static constexpr double kEndpointSeconds = 0.3;

    MeetingRealtimeServer(const MeetingScript& script, double cycleSeconds);
    bool listen() { return m_stream.listen() && m_keys.listen(); }
    quint16 streamPort() const { return m_stream.port(); }
    quint16 keyPort() const { return m_keys.port(); }

    int sessionCount() const { return m_stream.sessionCount(); }
    /// The query the latest session connected with, for failure messages.
    QString lastSessionQuery() const;
    const QList<Answer>& answers() const { return m_answers; }
    /// When the stream had received audio through the end of each occurrence
    /// heard so far, by (sentence, round).
    const std::map<std::pair<int, int>, qint64>& heardAtNs() const { return m_heardAtNs; }
    /// The longest the server took to look at one frame of audio.
    double longestHearingSeconds() const { return double(m_longestHearingNs) / 1e9; }

private:
    void startSession(int session);
    void hear(int session, const QByteArray& pcm);
    void answerInterim(double heardSeconds);
    void answerFinals(double heardSeconds);
    void send(int sentence, int round, int words, bool isFinal);
    double sentenceSeconds(int sentence) const;

    const MeetingScript& m_script;
    const double m_cycleSeconds;
    SentenceRecogniser m_recogniser;
    LoopbackWebSocketServer m_stream;
    LoopbackHttpServer m_keys;

    int m_session = -1;
    std::vector<float> m_recent; ///< The session's latest audio.
    qint64 m_recentFrom = 0;     ///< Its first sample, counted from the session's start.
    qint64 m_received = 0;
    /// Stream seconds at which the script's time 0 lies, once a sentence was found.
    std::optional<double> m_anchor;
    std::map<std::pair<int, int>, int> m_interimWords;
    std::set<std::pair<int, int>> m_finalised;
    QList<Answer> m_answers;
    std::set<std::pair<int, int>> m_answeredWhole;
    std::map<std::pair<int, int>, qint64> m_heardAtNs;
    qint64 m_longestHearingNs = 0;
};

} // namespace velm::test
