#pragma once

#include "support/LoopbackHttpServer.h"
#include "support/LoopbackWebSocketServer.h"

#include <QString>
#include <QStringList>

namespace velm::test {

/// A Deepgram-style realtime stream for dictations, with the account's key
/// endpoint beside it, run on the test's event loop. It answers interim
/// results with the words of `sentence` spoken so far, spread evenly over
/// the sentence's length and counted in sound only (the sentence repeats for
/// a longer stream); when the client closes the stream it answers the words
/// heard, rounded up to whole sentences, as the final result and closes.
class DictationStreamServer {
public:
    explicit DictationStreamServer(const QString& sentence);
    bool listen() { return m_stream.listen() && m_keys.listen(); }
    quint16 streamPort() const { return m_stream.port(); }
    quint16 keyPort() const { return m_keys.port(); }
    int sessions() const { return m_stream.sessionCount(); }
    int interimsSent() const { return m_interims; }
    /// How long one spoken sentence lasts (its sound).
    void setSpeechSeconds(double seconds) { m_speechSeconds = seconds; }
    /// Once interims of `words` words were sent, the connection is cut
    /// without a close frame and the server stops listening, so that no
    /// reconnect gets through: a stream lost for good.
    void dropAfterWords(int words) { m_dropAfterWords = words; }
    bool dropped() const { return m_dropped; }

private:
    void hear(int session, const QByteArray& pcm);
    void send(int session, int words, bool isFinal);

    const QStringList m_words;
    double m_speechSeconds = 3;
    LoopbackWebSocketServer m_stream;
    LoopbackHttpServer m_keys;
    int m_session = -1;
    int m_rate = 16000;
    qint64 m_heardSamples = 0;
    int m_sent = 0;
    int m_interims = 0;
    int m_dropAfterWords = 0;
    bool m_dropped = false;
};

} // namespace velm::test
