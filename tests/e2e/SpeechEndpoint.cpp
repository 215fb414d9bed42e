/*
 * Checks uploaded speech and turns each request into a transcription or a refusal. A request
 * reaches answer() through the handler set in the constructor; answer() takes the form fields out
 * with formField(), measures the file with WavUpload::inspect() and compares the result with the
 * expectation. What it learns stays in the m_last fields and the counters, for the test to read
 * afterwards. An accepted answer can also be parked in m_held until releaseHeldAnswers() sends it.
 */
#include "SpeechEndpoint.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstring>
#include <ctime>

namespace velm::test {

namespace {

// Takes the highest byte first, so the bytes 80 BB 00 00 give 0xBB80, which is 48000. The caller
// must have checked that four bytes lie at `at`.
quint32 littleEndian32(const QByteArray& bytes, qsizetype at)
{
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | quint8(bytes[at + i]);
    return value;
}

quint16 littleEndian16(const QByteArray& bytes, qsizetype at)
{
    // Without the quint8 casts a byte of 0x80 or more would be sign-extended where char is signed,
    // and spoil the upper byte.
    return quint16(quint8(bytes[at]) | (quint8(bytes[at + 1]) << 8));
}

LoopbackHttpServer::Response failure(const QString& problem)
{
    const QJsonObject error{{QStringLiteral("error"), QJsonObject{{QStringLiteral("message"), problem}}}};
    return LoopbackHttpServer::json(QJsonDocument(error).toJson(QJsonDocument::Compact), 400);
}

} // namespace

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

WavUpload WavUpload::inspect(const QByteArray& bytes)
{
    WavUpload upload;
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") {
        upload.problem = QStringLiteral("not a RIFF/WAVE file");
        return upload;
    }
    int bits = 0;
    int format = 0;
    std::optional<QByteArray> data;
    // Chunks may come in any order, so format and data are judged after the walk. A 16-byte "fmt "
    // chunk at 12 has its body at 20 and puts the next chunk at 36.
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        const qsizetype size = littleEndian32(bytes, at + 4);
        const qsizetype body = at + 8;
        // This check comes before any read of the body and keeps the field reads below within the
        // bytes.
        if (body + size > bytes.size()) {
            upload.problem = QStringLiteral("chunk %1 runs past the end").arg(QString::fromLatin1(id));
            return upload;
        }
        // A shorter "fmt " chunk is passed over, which leaves format at 0 and fails the PCM check.
        if (id == "fmt " && size >= 16) {
            format = littleEndian16(bytes, body);
            upload.channels = littleEndian16(bytes, body + 2);
            upload.sampleRate = int(littleEndian32(bytes, body + 4));
            bits = littleEndian16(bytes, body + 14);
        } else if (id == "data") {
            data = bytes.mid(body, size);
        }
        // RIFF pads a chunk to an even length: a size of 5 moves on by 6.
        at = body + size + (size & 1);
    }
    if (format != 1 || bits != 16 || upload.channels < 1 || upload.sampleRate <= 0) {
        upload.problem = QStringLiteral("not 16-bit PCM (format %1, %2 bits)").arg(format).arg(bits);
        return upload;
    }
    if (!data) {
        upload.problem = QStringLiteral("no data chunk");
        return upload;
    }
    const qsizetype count = data->size() / 2;
    double sum = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const double sample = double(qint16(littleEndian16(*data, i * 2))) / 32768.0;
        sum += sample * sample;
    }
    // The count spans all channels, so 96000 samples in stereo at 48000 Hz last 1 s.
    upload.seconds = double(count) / upload.channels / upload.sampleRate;
    // An empty data chunk is still valid, with 0 s and an rms of 0; refusing it is left to the
    // minimums in answer().
    upload.rms = count > 0 ? std::sqrt(sum / double(count)) : 0;
    upload.valid = true;
    return upload;
}

std::optional<QByteArray> SpeechEndpoint::formField(const QByteArray& contentType, const QByteArray& body,
                                                    const QByteArray& name)
{
    const qsizetype boundaryAt = contentType.indexOf("boundary=");
    if (!contentType.startsWith("multipart/form-data") || boundaryAt < 0)
        return std::nullopt;
    // Drops parameters after the boundary and its optional quotes: boundary="abc"; x=y gives abc.
    QByteArray boundary = contentType.mid(boundaryAt + 9).split(';').value(0).trimmed();
    if (boundary.startsWith('"') && boundary.endsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray delimiter = "--" + boundary;
    qsizetype at = body.indexOf(delimiter);
    while (at >= 0) {
        const qsizetype partStart = at + delimiter.size();
        if (body.mid(partStart, 2) == "--")
            break;
        // The line break before a delimiter belongs to the delimiter, not to the value, so binary
        // content comes back unchanged. A part with no delimiter after it is cut short and counts
        // as not found.
        const qsizetype next = body.indexOf("\r\n" + delimiter, partStart);
        if (next < 0)
            break;
        const QByteArray part = body.mid(partStart + 2, next - partStart - 2);
        const qsizetype headerEnd = part.indexOf("\r\n\r\n");
        if (headerEnd >= 0) {
            const QByteArray headers = part.left(headerEnd);
            if (headers.contains("name=\"" + name + "\""))
                return part.mid(headerEnd + 4);
        }
        // Steps over that line break, so `at` stands on a delimiter again.
        at = next + 2;
    }
    return std::nullopt;
}

SpeechEndpoint::SpeechEndpoint(Expectation expectation) : m_expectation(std::move(expectation))
{
    // The handler keeps `this`, so the endpoint must stay at its address while the server can call
    // it.
    m_server.setHandler([this](const LoopbackHttpServer::Request& request) { return answer(request); });
}

LoopbackHttpServer::Response SpeechEndpoint::answer(const LoopbackHttpServer::Request& request)
{
    const qint64 began = monotonicNs();
    m_lastArrivalNs = began;
    // A refusal goes out at once: neither the answer delay nor the hold applies to it, and no
    // queued sentence is used up.
    const auto reject = [&](const QString& problem) {
        ++m_rejected;
        m_lastProblem = problem;
        m_lastServerMs = double(monotonicNs() - began) / 1e6;
        return failure(problem);
    };
    if (request.method != "POST" || !request.path.startsWith(kPath))
        return reject(QStringLiteral("unexpected request %1 %2")
                          .arg(QString::fromLatin1(request.method), QString::fromLatin1(request.path)));
    const QByteArray contentType = request.headers.value("content-type");
    m_lastModel = formField(contentType, request.body, "model").value_or(QByteArray());
    const std::optional<QByteArray> file = formField(contentType, request.body, "file");
    if (!file)
        return reject(QStringLiteral("no file field in the upload"));
    // Stored before the checks, so the test can look at a refused upload too.
    m_lastUpload = WavUpload::inspect(*file);
    if (!m_lastUpload.valid)
        return reject(m_lastUpload.problem);
    if (m_lastUpload.seconds < m_expectation.minimumSeconds)
        return reject(QStringLiteral("%1 s of audio is too short").arg(m_lastUpload.seconds));
    if (m_lastUpload.rms < m_expectation.minimumRms)
        return reject(QStringLiteral("the audio is silent (rms %1)").arg(m_lastUpload.rms));
    ++m_answered;
    const QString sentence = m_queued.isEmpty() ? m_expectation.sentence : m_queued.takeFirst();
    const QJsonObject answer{{QStringLiteral("text"), sentence}};
    auto response = LoopbackHttpServer::json(QJsonDocument(answer).toJson(QJsonDocument::Compact));
    response.delayMs = m_answerDelayMs;
    // The response is complete by now; only its sending is put off, so m_answered already counts a
    // held answer.
    if (m_holding)
        response.deferred = [this](std::function<void()> send) { m_held.push_back(std::move(send)); };
    m_lastServerMs = double(monotonicNs() - began) / 1e6;
    return response;
}

int SpeechEndpoint::releaseHeldAnswers()
{
    // Emptying m_held first lets an answer that is held during the sending join a fresh list
    // instead of changing the one being walked. Holding itself stays switched on.
    auto held = std::move(m_held);
    m_held.clear();
    for (auto& send : held)
        send();
    return int(held.size());
}

} // namespace velm::test
