/*
 * Turns received audio into a count of spoken words and answers with transcripts of that many
 * words. Binary messages go to hear(), which calls send() for an interim result whenever the sound
 * heard so far reaches another word; a text message containing CloseStream brings the final result
 * and the close. A new session restarts the sample and word counts, while the interim count and
 * the dropped flag last for the server's lifetime.
 */
#include "DictationStreamServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

namespace velm::test {

DictationStreamServer::DictationStreamServer(const QString& sentence) : m_words(sentence.split(QLatin1Char(' ')))
{
    m_stream.keepBinaries = false;
    m_stream.onSession = [this](int session) {
        m_session = session;
        m_heardSamples = 0;
        m_sent = 0;
        const QUrlQuery query(m_stream.session(session).url);
        m_rate = query.queryItemValue(QStringLiteral("sample_rate")).toInt();
        // toInt() gives 0 for an absent or malformed rate, and hear() divides by it.
        if (m_rate <= 0)
            m_rate = 16000;
    };
    m_stream.onBinary = [this](int session, const QByteArray& pcm) { hear(session, pcm); };
    m_stream.onText = [this](int session, const QString& text) {
        if (!text.contains(QLatin1String("CloseStream")))
            return;
        const int sentenceWords = int(m_words.size());
        // Rounds up to whole sentences, at least one: with ten words, 0 or 7 sent gives 10, and 11
        // gives 20.
        send(session, std::max(1, (m_sent + sentenceWords - 1) / sentenceWords) * sentenceWords, true);
        m_stream.closeSession(session, 1000);
    };
    m_keys.setHandler([](const LoopbackHttpServer::Request& request) {
        if (request.method == "POST" && request.path.endsWith("/deepgram/v1/key"))
            return LoopbackHttpServer::json(R"({"key":"loopback-deepgram-key"})");
        return LoopbackHttpServer::json(R"({"error":"not here"})", 404);
    });
}

void DictationStreamServer::hear(int session, const QByteArray& pcm)
{
    if (session != m_session || m_dropped)
        return;
    const qsizetype count = pcm.size() / 2;
    double sum = 0;
    for (qsizetype i = 0; i < count; ++i) {
        // Samples are little-endian 16-bit; without the quint8 casts a low byte of 0x80 or more
        // would sign-extend and overwrite the high byte.
        const double sample = qint16(quint16(quint8(pcm[2 * i]) | (quint8(pcm[2 * i + 1]) << 8))) / 32768.0;
        sum += sample * sample;
    }
    // Only sound counts: the silence before the first word and after the
    // last (the stream runs on until the user stops) brings no words.
    if (count == 0 || std::sqrt(sum / double(count)) <= 0.005)
        return;
    // A chunk counts whole or not at all, so pauses inside a loud chunk add to the time heard.
    m_heardSamples += count;
    const double heard = double(m_heardSamples) / m_rate;
    // With ten words in 3 seconds, 24000 samples at 16000 Hz are 1.5 seconds and give 5 words.
    const int words = int(heard / m_speechSeconds * double(m_words.size()));
    if (words > m_sent) {
        ++m_interims;
        send(session, words, false);
    }
    // Tests m_sent after send() has updated it, so the interim that reaches the limit still goes
    // out before the cut. A limit of 0 turns this off.
    if (m_dropAfterWords > 0 && m_sent >= m_dropAfterWords) {
        m_dropped = true;
        m_stream.dropSession(session);
        m_stream.close();
    }
}

void DictationStreamServer::send(int session, int words, bool isFinal)
{
    QJsonArray entries;
    QStringList spoken;
    const double perWord = m_speechSeconds / double(m_words.size());
    for (int i = 0; i < words; ++i) {
        // Each message repeats the transcript from the first word; the index wraps, so entry 12 of
        // a ten-word sentence is word 2, with its times still running on.
        const QString& word = m_words[i % m_words.size()];
        spoken << word;
        entries.append(QJsonObject{{"word", word.toLower()},
                                   {"punctuated_word", word},
                                   {"start", i * perWord},
                                   {"end", i * perWord + 0.2}});
    }
    const QJsonObject message{
        {"channel",
         QJsonObject{{"alternatives", QJsonArray{QJsonObject{{"transcript", spoken.join(' ')}, {"words", entries}}}}}},
        {"is_final", isFinal}};
    m_stream.sendText(session, QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    m_sent = words;
}

} // namespace velm::test
