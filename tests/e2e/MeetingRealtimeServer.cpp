/*
 * Answers a live audio stream as a speech service would, but takes the words from the script:
 * sentences are found by their waveform and their words laid out by the script's timing. Each
 * frame goes through hear(), which stores its samples and then lets answerInterim() and
 * answerFinals() decide what to send(). They share the anchor, the stream time of the script's
 * start; answerFinals() sets it from the sentences it finds, and until then nothing is sent.
 * Occurrences are told apart by (sentence, round) pairs, which keeps a final result from going out
 * twice.
 */
#include "MeetingRealtimeServer.h"

#include "SpeechEndpoint.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace velm::test {

namespace {

/// Enough for the longest sentence and the pause after it.
constexpr double kRecentSeconds = 4;

} // namespace

// The script is held by reference and must outlive the server. The handlers are in place before
// listen() can let a client in.
MeetingRealtimeServer::MeetingRealtimeServer(const MeetingScript& script, double cycleSeconds)
    : m_script(script), m_cycleSeconds(cycleSeconds), m_recogniser(script.sentences())
{
    // The audio is handled as it arrives, so keeping every frame of a long stream would just fill
    // memory.
    m_stream.keepBinaries = false;
    m_stream.onSession = [this](int session) { startSession(session); };
    m_stream.onBinary = [this](int session, const QByteArray& pcm) { hear(session, pcm); };
    m_stream.onText = [this](int session, const QString& text) {
        if (text.contains(QLatin1String("CloseStream")))
            m_stream.closeSession(session, 1000);
    };
    m_keys.setHandler([](const LoopbackHttpServer::Request& request) {
        if (request.method == "POST" && request.path.endsWith("/deepgram/v1/key"))
            return LoopbackHttpServer::json(R"({"key":"loopback-deepgram-key"})");
        return LoopbackHttpServer::json(R"({"error":"not here"})", 404);
    });
}

QString MeetingRealtimeServer::lastSessionQuery() const
{
    // Without a session the index below would be -1.
    if (m_stream.sessionCount() == 0)
        return {};
    return m_stream.session(m_stream.sessionCount() - 1).url.toString();
}

double MeetingRealtimeServer::sentenceSeconds(int sentence) const
{
    return double(m_script.sentences()[std::size_t(sentence)].samples.size()) / MeetingScript::kRate;
}

void MeetingRealtimeServer::startSession(int session)
{
    // A new connection's times start again at 0.
    m_session = session;
    // The samples and their offset are reset together, or found sentences would be placed wrongly.
    // The records by (sentence, round) and the answers are kept, so they span all sessions.
    m_recent.clear();
    m_recentFrom = 0;
    m_received = 0;
    m_anchor.reset();
}

void MeetingRealtimeServer::hear(int session, const QByteArray& pcm)
{
    // Late frames of an earlier connection would shift the sample count, and with it all times, of
    // the current one.
    if (session != m_session)
        return;
    const qsizetype count = pcm.size() / 2;
    for (qsizetype i = 0; i < count; ++i) {
        // Samples are 16-bit little-endian. The unsigned casts keep a low byte above 127 from
        // spreading its sign into the high byte; bytes 00 80 give -32768 and so -1.0.
        const auto low = quint8(pcm[2 * i]);
        const auto high = quint8(pcm[2 * i + 1]);
        m_recent.push_back(float(qint16(quint16(low | (high << 8)))) / 32768.0f);
    }
    m_received += count;
    const auto keep = std::size_t(kRecentSeconds * MeetingScript::kRate);
    // Keeps m_recentFrom plus the size of m_recent equal to m_received: after 10 seconds the
    // buffer holds seconds 6 to 10 and its offset stands at second 6.
    if (m_recent.size() > keep) {
        const std::size_t drop = m_recent.size() - keep;
        m_recent.erase(m_recent.begin(), m_recent.begin() + qsizetype(drop));
        m_recentFrom += qint64(drop);
    }
    const double heardSeconds = double(m_received) / MeetingScript::kRate;
    // Interim words first: looking for whole sentences takes a while.
    answerInterim(heardSeconds);
    answerFinals(heardSeconds);
}

void MeetingRealtimeServer::answerFinals(double heardSeconds)
{
    const double recentStart = double(m_recentFrom) / MeetingScript::kRate;
    const qint64 fromNs = monotonicNs();
    // The whole buffer is searched again for each frame, so a sentence is found many times while
    // it stays there; m_finalised lets its final result out once.
    const std::vector<SentenceRecogniser::Found> sentences = m_recogniser.recognise(m_recent);
    m_longestHearingNs = std::max(m_longestHearingNs, monotonicNs() - fromNs);
    for (const SentenceRecogniser::Found& found : sentences) {
        const MeetingSentence& sentence = m_script.sentences()[std::size_t(found.index)];
        const double streamStart = recentStart + found.startSeconds;
        // The latest sentence found tells where the script's first round lies in the stream.
        const double anchor = streamStart - sentence.startSeconds;
        // The first sentence found defines round 0. With a cycle of 20 s and an anchor of 3 s, a
        // sentence at script second 5 found at 48.1 s gives 43.1, so round 2 and a new anchor of
        // 3.1: rounding absorbs small shifts and the anchor follows them.
        const int round = m_anchor ? int(std::lround((anchor - *m_anchor) / m_cycleSeconds)) : 0;
        m_anchor = anchor - round * m_cycleSeconds;
        const double streamEnd = streamStart + sentenceSeconds(found.index);
        const std::pair<int, int> key{found.index, std::max(0, round)};
        if (m_finalised.count(key) || heardSeconds < streamEnd + kEndpointSeconds)
            continue;
        m_finalised.insert(key);
        send(found.index, key.second, int(sentence.text.split(QLatin1Char(' ')).size()), true);
    }
}

void MeetingRealtimeServer::answerInterim(double heardSeconds)
{
    if (!m_anchor)
        return;
    // Where the stream's end lies in the script, and which round it is in.
    const double sinceAnchor = heardSeconds - *m_anchor;
    // With an anchor of 3 s and a cycle of 20 s, 48.5 s heard is 45.5 s after the anchor: round 2,
    // script second 5.5.
    const int round = int(std::floor(sinceAnchor / m_cycleSeconds));
    const double scriptTime = sinceAnchor - round * m_cycleSeconds;
    for (int index = 0; index < int(m_script.sentences().size()); ++index) {
        const MeetingSentence& sentence = m_script.sentences()[std::size_t(index)];
        const double length = sentenceSeconds(index);
        // The extra second lets a frame that jumps past the sentence's end still deliver the last
        // words and the time below.
        if (scriptTime < sentence.startSeconds || scriptTime >= sentence.startSeconds + length + 1)
            continue;
        const std::pair<int, int> key{index, std::max(0, round)};
        // Noted before the check for a final result, so that an occurrence already finalised gets
        // its time too.
        if (scriptTime >= sentence.startSeconds + length && !m_heardAtNs.count(key))
            m_heardAtNs[key] = monotonicNs();
        if (m_finalised.count(key))
            continue;
        // Each word is heard once the audio through its share of the sentence arrived.
        const int total = int(sentence.text.split(QLatin1Char(' ')).size());
        const double fraction = std::clamp((scriptTime - sentence.startSeconds) / length, 0.0, 1.0);
        // Three eighths of an 8-word sentence gives 3 words; the tiny addition keeps a product
        // just under 3 from losing one.
        const int words = int(std::floor(fraction * total + 1e-9));
        // A missing entry counts as 0, so an interim result goes out when the number of words has
        // grown, not for every frame.
        if (words > 0 && words > m_interimWords[key]) {
            m_interimWords[key] = words;
            send(index, key.second, words, false);
        }
    }
}

void MeetingRealtimeServer::send(int sentence, int round, int words, bool isFinal)
{
    if (!m_anchor || m_session < 0)
        return;
    const MeetingSentence& line = m_script.sentences()[std::size_t(sentence)];
    const QStringList all = line.text.split(QLatin1Char(' '));
    const double start = *m_anchor + round * m_cycleSeconds + line.startSeconds;
    // Every word gets an equal share whatever its length: 8 words in 2 s take 0.25 s each.
    const double step = sentenceSeconds(sentence) / double(all.size());
    QJsonArray timed;
    QStringList heard;
    for (int i = 0; i < words && i < int(all.size()); ++i) {
        heard.append(all[i]);
        timed.append(QJsonObject{{QStringLiteral("word"), all[i].toLower()},
                                 {QStringLiteral("punctuated_word"), all[i]},
                                 {QStringLiteral("start"), start + i * step},
                                 {QStringLiteral("end"), start + (i + 1) * step},
                                 {QStringLiteral("confidence"), 0.98},
                                 {QStringLiteral("speaker"), 0}});
    }
    const QJsonObject alternative{{QStringLiteral("transcript"), heard.join(QLatin1Char(' '))},
                                  {QStringLiteral("confidence"), 0.98},
                                  {QStringLiteral("words"), timed}};
    const QJsonObject result{
        {QStringLiteral("type"), QStringLiteral("Results")},
        {QStringLiteral("channel_index"), QJsonArray{0, 1}},
        {QStringLiteral("start"), start},
        {QStringLiteral("duration"), step * words},
        {QStringLiteral("is_final"), isFinal},
        {QStringLiteral("speech_final"), isFinal},
        {QStringLiteral("channel"), QJsonObject{{QStringLiteral("alternatives"), QJsonArray{alternative}}}}};
    m_stream.sendText(m_session, QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Compact)));
    const std::pair<int, int> key{sentence, round};
    // An interim result with all the words counts as the first whole answer, and the final one
    // after it is then not recorded.
    if (words >= int(all.size()) && !m_answeredWhole.count(key)) {
        m_answeredWhole.insert(key);
        m_answers.append({monotonicNs(), sentence, round, isFinal});
    }
}

} // namespace velm::test
