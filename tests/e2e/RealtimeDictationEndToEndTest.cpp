// A dictation in a mode with realtime output, with the real application: a
// Deepgram-style stream on the loopback interface hears the microphone and
// answers the words spoken so far; the recording window shows them while the
// user speaks (read as a screen reader reads the window), the final text
// lands in the focused field once, and no web engine process is ever started.
#include "DictationRun.h"
#include "ModeFixture.h"
#include "ProcessGroup.h"
#include "support/AtspiClient.h"
#include "support/EventLoop.h"
#include "support/LoopbackHttpServer.h"
#include "support/LoopbackWebSocketServer.h"
#include "support/PipeSourceFeeder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <cmath>

using namespace velm::test;

namespace {

/// Answers a stream's audio with the sentence's words in proportion to the
/// speech heard so far (interim results), and the whole sentence as the final
/// result when the client closes the stream.
class DictationStreamServer {
public:
    explicit DictationStreamServer(const QString& sentence) : m_words(sentence.split(QLatin1Char(' ')))
    {
        m_stream.keepBinaries = false;
        m_stream.onSession = [this](int session) {
            m_session = session;
            m_heardSamples = 0;
            m_speaking = false;
            m_sent = 0;
            const QUrlQuery query(m_stream.session(session).url);
            m_rate = query.queryItemValue(QStringLiteral("sample_rate")).toInt();
            if (m_rate <= 0)
                m_rate = 16000;
        };
        m_stream.onBinary = [this](int session, const QByteArray& pcm) { hear(session, pcm); };
        m_stream.onText = [this](int session, const QString& text) {
            if (!text.contains(QLatin1String("CloseStream")))
                return;
            send(session, int(m_words.size()), true);
            m_stream.closeSession(session, 1000);
        };
        m_keys.setHandler([](const LoopbackHttpServer::Request& request) {
            if (request.method == "POST" && request.path.endsWith("/deepgram/v1/key"))
                return LoopbackHttpServer::json(R"({"key":"loopback-deepgram-key"})");
            return LoopbackHttpServer::json(R"({"error":"not here"})", 404);
        });
    }
    bool listen() { return m_stream.listen() && m_keys.listen(); }
    quint16 streamPort() const { return m_stream.port(); }
    quint16 keyPort() const { return m_keys.port(); }
    int sessions() const { return m_stream.sessionCount(); }
    int interimsSent() const { return m_interims; }
    /// How long the spoken sentence lasts, the words spread evenly over it.
    void setSpeechSeconds(double seconds) { m_speechSeconds = seconds; }

private:
    void hear(int session, const QByteArray& pcm)
    {
        if (session != m_session)
            return;
        const qsizetype count = pcm.size() / 2;
        double sum = 0;
        for (qsizetype i = 0; i < count; ++i) {
            const double sample = qint16(quint16(quint8(pcm[2 * i]) | (quint8(pcm[2 * i + 1]) << 8))) / 32768.0;
            sum += sample * sample;
        }
        // The words are timed from the first sound, not from the stream's start.
        if (!m_speaking && count > 0 && std::sqrt(sum / double(count)) > 0.01)
            m_speaking = true;
        if (!m_speaking)
            return;
        m_heardSamples += count;
        const double heard = double(m_heardSamples) / m_rate;
        const int words = std::min(int(m_words.size()) - 1, int(heard / m_speechSeconds * m_words.size()));
        if (words > m_sent) {
            ++m_interims;
            send(session, words, false);
        }
    }
    void send(int session, int words, bool isFinal)
    {
        QJsonArray entries;
        for (int i = 0; i < words; ++i) {
            const double start = i * m_speechSeconds / m_words.size();
            entries.append(QJsonObject{{"word", m_words[i].toLower()},
                                       {"punctuated_word", m_words[i]},
                                       {"start", start},
                                       {"end", start + 0.2}});
        }
        const QStringList spoken = m_words.mid(0, words);
        const QJsonObject message{
            {"channel",
             QJsonObject{
                 {"alternatives", QJsonArray{QJsonObject{{"transcript", spoken.join(' ')}, {"words", entries}}}}}},
            {"is_final", isFinal}};
        m_stream.sendText(session, QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
        m_sent = words;
    }

    const QStringList m_words;
    double m_speechSeconds = 3;
    LoopbackWebSocketServer m_stream;
    LoopbackHttpServer m_keys;
    int m_session = -1;
    int m_rate = 16000;
    qint64 m_heardSamples = 0;
    bool m_speaking = false;
    int m_sent = 0;
    int m_interims = 0;
};

class RealtimeDictationEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        run.writeMode = [this](const DictationDesktop& desktop, quint16) {
            stream = std::make_unique<DictationStreamServer>(QString::fromLatin1(DictationRun::kSentence));
            if (!stream->listen())
                return QStringLiteral("the stream server could not listen");
            return writeLoopbackRealtimeDictationMode(desktop, stream->streamPort(), stream->keyPort());
        };
        const QString error = run.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << run.diagnosis();
        stream->setSpeechSeconds(double(run.speech.size()) / 16000.0);
        accessibility =
            std::make_unique<AtspiClient>(run.desktop.environment().value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
        ASSERT_TRUE(accessibility->isConnected()) << "no accessibility bus on the test desktop";
        ASSERT_TRUE(
            waitUntil([&] { return (application = accessibility->application(run.app->processId())).has_value(); },
                      20000))
            << "the application never registered on the accessibility bus";
    }

    /// The words the recording window shows, as a screen reader reads them:
    /// the longest shown name that holds a word of the sentence.
    QString transcriptShown()
    {
        QString shown;
        accessibility->find(*application, [&](const AtspiNode& node) {
            const QString name = accessibility->name(node);
            if (name.size() > shown.size() && name.contains(QLatin1String("Seven")) &&
                accessibility->hasState(node, AtspiClient::State::showing))
                shown = name;
            return false;
        });
        return shown;
    }
    /// Notes a web engine process the moment one shows up under the application.
    bool noWebEngine()
    {
        if (webEngineProcessBelow(run.app->processId()))
            webEngineSeen = true;
        return !webEngineSeen;
    }

    DictationRun run;
    std::unique_ptr<DictationStreamServer> stream;
    std::unique_ptr<AtspiClient> accessibility;
    std::optional<AtspiNode> application;
    bool webEngineSeen = false;
};

} // namespace

TEST_F(RealtimeDictationEndToEndTest, WordsShowWhileSpeakingAndTheFinalTextLandsOnceWithoutAWebEngine)
{
    ASSERT_TRUE(noWebEngine());
    ASSERT_TRUE(run.keys->press(DictationRun::kToggleKeys));
    ASSERT_TRUE(run.waitForCapture(true)) << "the shortcut did not start a recording\n" << run.diagnosis();
    ASSERT_TRUE(waitUntil([&] { return stream->sessions() > 0 && noWebEngine(); }, 15000))
        << "the realtime stream was never opened\n"
        << run.diagnosis();

    PipeSourceFeeder& microphone = run.desktop.microphone();
    microphone.play(run.speech);
    // Words the window showed while the microphone still played.
    QString whileSpeaking;
    ASSERT_TRUE(waitUntil(
        [&] {
            noWebEngine();
            if (microphone.isPlaying())
                whileSpeaking = transcriptShown();
            return !microphone.isPlaying();
        },
        30000));
    EXPECT_TRUE(whileSpeaking.startsWith(QLatin1String("Seven wild"))) << "shown while speaking: \""
                                                                        << whileSpeaking.toStdString() << "\"";
    EXPECT_GT(stream->interimsSent(), 1);

    ASSERT_TRUE(run.keys->press(DictationRun::kToggleKeys));
    EXPECT_TRUE(run.waitForCapture(false)) << "the second press did not stop the recording";
    const QString sentence = QString::fromLatin1(DictationRun::kSentence);
    ASSERT_TRUE(waitUntil([&] { return noWebEngine() && run.field->text().trimmed() == sentence; }, 30000))
        << "the field holds \"" << run.field->text().toStdString() << "\"\n"
        << run.diagnosis();
    // Still once when everything has settled: no second insertion follows.
    const QString clipboard = QString::fromLatin1(DictationRun::kClipboard);
    EXPECT_TRUE(waitUntil([&] { return noWebEngine() && run.field->readClipboard() == clipboard; }, 10000));
    EXPECT_EQ(run.field->text().trimmed(), sentence);
    EXPECT_EQ(run.field->text().count(QLatin1String("horses")), 1);

    EXPECT_TRUE(noWebEngine()) << "a web engine process ran under the application";
    ASSERT_TRUE(run.app->isRunning()) << run.diagnosis();
    EXPECT_EQ(run.app->stop(), 0) << run.diagnosis();
}
