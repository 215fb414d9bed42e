#pragma once

#include "support/LoopbackHttpServer.h"

#include <QByteArray>
#include <QString>

namespace velm::test {

/// An OpenAI-compatible chat endpoint on the loopback interface that writes
/// a meeting's notes: every chat completion is answered with `notes`, whole,
/// in one JSON answer (the application asks for a stream and takes either).
/// Keeps what it was asked. Runs on the test's event loop.
class MeetingNotesServer {
public:
    explicit MeetingNotesServer(QString notes);
    bool listen() { return m_server.listen(); }
    quint16 port() const { return m_server.port(); }

    /// The completions asked for.
    int completions() const { return m_completions; }
    /// The request body of the last completion (its prompt holds the transcript).
    QByteArray lastRequest() const { return m_lastRequest; }
    /// A line per request, for failure messages.
    QString describe() const;

private:
    LoopbackHttpServer::Response answer(const LoopbackHttpServer::Request& request);

    QString m_notes;
    LoopbackHttpServer m_server;
    int m_completions = 0;
    QByteArray m_lastRequest;
};

} // namespace velm::test
