/*
 * Plays the speech model for the tests: takes a WAV upload over loopback HTTP, finds which
 * scripted sentences it holds and replies with their texts and times as JSON. A request passes the
 * refuse switch first, then answer(), which pulls the file out of the form, decodes it and runs
 * the recogniser, and last the hold switch, which can keep the finished reply back until
 * releaseHeldAnswer(). Uploads that were heard are logged in m_answers, which the query methods
 * read; malformed ones are counted with their last problem.
 */
#include "MeetingSpeechServer.h"

#include "SpeechEndpoint.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <utility>

namespace velm::test {

namespace {

// Reads from the highest byte down, so the bytes 80 3E 00 00 give 0x3E80, which is 16000. The
// quint8 cast stops a signed char from spreading its sign bit over the result. The caller makes
// sure that four bytes exist at `at`.
quint32 littleEndian32(const QByteArray& bytes, qsizetype at)
{
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | quint8(bytes[at + i]);
    return value;
}

quint16 littleEndian16(const QByteArray& bytes, qsizetype at)
{
    return quint16(quint8(bytes[at]) | (quint8(bytes[at + 1]) << 8));
}

} // namespace

// Keeps a reference to the script, which must outlive the server: answer() looks the recogniser's
// indexes up in it on later requests.
MeetingSpeechServer::MeetingSpeechServer(const MeetingScript& script)
    : m_script(script), m_recogniser(script.sentences())
{
    m_server.setHandler([this](const LoopbackHttpServer::Request& request) {
        // Refusal comes first, so a refused upload is never heard, leaves no entry in m_answers
        // and does not use up a pending hold.
        if (m_refuseNext) {
            m_refuseNext = false;
            ++m_refused;
            const QJsonObject error{
                {QStringLiteral("error"), QJsonObject{{QStringLiteral("message"), QStringLiteral("overloaded")}}}};
            return LoopbackHttpServer::json(QJsonDocument(error).toJson(QJsonDocument::Compact), 503);
        }
        LoopbackHttpServer::Response response = answer(request);
        // The reply is already complete here, so its atNs is the time of hearing and not of
        // release. A rejected upload uses up the hold too.
        if (m_holdNext) {
            m_holdNext = false;
            response.deferred = [this](std::function<void()> send) { m_heldAnswer = std::move(send); };
        }
        return response;
    });
}

void MeetingSpeechServer::releaseHeldAnswer()
{
    // The slot is emptied before the call, so a held reply is sent once and isHoldingAnAnswer() is
    // already false while it goes out. With nothing held this does nothing.
    if (auto send = std::exchange(m_heldAnswer, nullptr))
        send();
}

std::optional<std::vector<float>> MeetingSpeechServer::decodeWav(const QByteArray& bytes)
{
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    bool pcm16Mono16k = false;
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        const qsizetype size = littleEndian32(bytes, at + 4);
        const qsizetype body = at + 8;
        // A chunk that claims more bytes than the upload has is refused, which keeps the reads
        // below inside the buffer.
        if (body + size > bytes.size())
            return std::nullopt;
        if (id == "fmt " && size >= 16)
            pcm16Mono16k = littleEndian16(bytes, body) == 1 && littleEndian16(bytes, body + 2) == 1 &&
                           littleEndian32(bytes, body + 4) == 16000 && littleEndian16(bytes, body + 14) == 16;
        // The format must have been seen by now, so a data chunk ahead of its "fmt " chunk is
        // refused. An odd last byte is dropped by size / 2.
        if (id == "data") {
            if (!pcm16Mono16k)
                return std::nullopt;
            std::vector<float> samples(size_t(size / 2));
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = float(qint16(littleEndian16(bytes, body + qsizetype(2 * i)))) / 32768.0f;
            return samples;
        }
        // RIFF pads chunks to an even length: a chunk of 5 bytes is followed by one filler byte,
        // so the next starts 6 bytes on.
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

LoopbackHttpServer::Response MeetingSpeechServer::answer(const LoopbackHttpServer::Request& request)
{
    const auto reject = [&](const QString& problem) {
        ++m_rejected;
        m_lastProblem = problem;
        const QJsonObject error{{QStringLiteral("error"), QJsonObject{{QStringLiteral("message"), problem}}}};
        return LoopbackHttpServer::json(QJsonDocument(error).toJson(QJsonDocument::Compact), 400);
    };
    if (request.method != "POST" || !request.path.startsWith(SpeechEndpoint::kPath))
        return reject(QStringLiteral("unexpected request ") + QString::fromLatin1(request.path));
    const std::optional<QByteArray> file =
        SpeechEndpoint::formField(request.headers.value("content-type"), request.body, "file");
    if (!file)
        return reject(QStringLiteral("no file field in the upload"));
    const std::optional<std::vector<float>> samples = decodeWav(*file);
    if (!samples)
        return reject(QStringLiteral("the upload is not 16-bit PCM WAV at 16 kHz mono"));

    Answer answer;
    answer.uploadSeconds = double(samples->size()) / MeetingScript::kRate;
    QStringList texts;
    QJsonArray segments;
    for (const SentenceRecogniser::Found& found : m_recogniser.recognise(*samples)) {
        const QString text = m_script.sentences()[size_t(found.index)].text;
        answer.sentences.append(found.index);
        texts.append(text);
        // The recogniser can place a sentence slightly before or after the upload, when a chunk
        // cuts it; the times sent are kept between 0 and the upload's length.
        segments.append(QJsonObject{{QStringLiteral("id"), int(segments.size())},
                                    {QStringLiteral("text"), text},
                                    {QStringLiteral("start"), std::max(0.0, found.startSeconds)},
                                    {QStringLiteral("end"), std::min(answer.uploadSeconds, found.endSeconds)}});
    }
    answer.atNs = monotonicNs();
    m_answers.append(answer);
    const QJsonObject body{{QStringLiteral("text"), texts.join(QLatin1Char(' '))},
                           {QStringLiteral("segments"), segments},
                           {QStringLiteral("duration"), answer.uploadSeconds}};
    return LoopbackHttpServer::json(QJsonDocument(body).toJson(QJsonDocument::Compact));
}

QList<int> MeetingSpeechServer::sentencesAnsweredBefore(qint64 beforeNs) const
{
    QSet<int> seen;
    for (const Answer& answer : m_answers) {
        if (answer.atNs < beforeNs) {
            for (int index : answer.sentences)
                seen.insert(index);
        }
    }
    // QSet has no order of its own, so the indexes are sorted to give script order.
    QList<int> ordered(seen.begin(), seen.end());
    std::sort(ordered.begin(), ordered.end());
    return ordered;
}

QString MeetingSpeechServer::describe() const
{
    QString text;
    for (const Answer& answer : m_answers) {
        QStringList indexes;
        for (int index : answer.sentences)
            indexes.append(QString::number(index));
        text += QStringLiteral("upload of %1 s -> [%2]\n").arg(answer.uploadSeconds, 0, 'f', 2).arg(indexes.join(u','));
    }
    if (m_rejected > 0)
        text += QStringLiteral("%1 rejected, last: %2\n").arg(m_rejected).arg(m_lastProblem);
    return text;
}

} // namespace velm::test
