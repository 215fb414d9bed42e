/*
 * Answers chat completion requests with preset notes, either at once or on demand. The HTTP server
 * passes each request to answer(), which builds the whole JSON reply from the current notes. While
 * the holding flag is set, the reply carries a callback that parks its send function in m_held,
 * and release() later runs these in the order they were parked.
 */
#include "MeetingNotesServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

namespace velm::test {

MeetingNotesServer::MeetingNotesServer(QString notes) : m_notes(std::move(notes))
{
    m_server.setHandler([this](const LoopbackHttpServer::Request& request) { return answer(request); });
}

LoopbackHttpServer::Response MeetingNotesServer::answer(const LoopbackHttpServer::Request& request)
{
    // Other requests get a 404 and leave the count and last body untouched.
    if (request.method != "POST" || !request.path.endsWith("/chat/completions")) {
        LoopbackHttpServer::Response missing = LoopbackHttpServer::json(R"({"error":"not found"})", 404);
        return missing;
    }
    // Counted before the id is built, so the first is chatcmpl-loopback-1; held completions count
    // too.
    ++m_completions;
    m_lastRequest = request.body;
    const QJsonObject message{{QStringLiteral("role"), QStringLiteral("assistant")},
                              {QStringLiteral("content"), m_notes}};
    const QJsonObject completion{
        {QStringLiteral("id"), QStringLiteral("chatcmpl-loopback-%1").arg(m_completions)},
        {QStringLiteral("object"), QStringLiteral("chat.completion")},
        {QStringLiteral("model"), QStringLiteral("loopback-chat")},
        {QStringLiteral("choices"), QJsonArray{QJsonObject{{QStringLiteral("index"), 0},
                                                           {QStringLiteral("message"), message},
                                                           {QStringLiteral("finish_reason"), QStringLiteral("stop")}}}},
    };
    // Serialized now, so a later setNotes() cannot alter a held answer.
    LoopbackHttpServer::Response response =
        LoopbackHttpServer::json(QJsonDocument(completion).toJson(QJsonDocument::Compact));
    if (m_holding)
        response.deferred = [this](std::function<void()> send) { m_held.push_back(std::move(send)); };
    return response;
}

void MeetingNotesServer::release()
{
    // Cleared first, and m_held is emptied before sending, so a request arriving during the loop
    // is not parked and cannot disturb the iteration.
    m_holding = false;
    // An answer whose asker went away is sent to nobody.
    for (const auto& send : std::exchange(m_held, {}))
        send();
}

// Yields lines such as "POST /v1/chat/completions (512 bytes)", or an empty string without
// requests.
QString MeetingNotesServer::describe() const
{
    QString lines;
    for (const LoopbackHttpServer::Request& request : m_server.requests())
        lines += QStringLiteral("%1 %2 (%3 bytes)\n")
                     .arg(QString::fromLatin1(request.method), QString::fromLatin1(request.path))
                     .arg(request.body.size());
    return lines;
}

} // namespace velm::test
