#pragma once

#include "support/LoopbackHttpServer.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace velm::test {

/// An OpenAI-compatible chat endpoint on the loopback interface that writes
/// a meeting's notes: every chat completion is answered with `notes`, whole,
/// in one JSON answer (the application asks for a stream and takes either).
/// Keeps what it was asked. Runs on the test's event loop. A held server
/// answers nothing until released, as a slow model keeps the user waiting.
class MeetingNotesServer {
public:
    explicit MeetingNotesServer(QString notes);
    bool listen() { return m_server.listen(); }
    quint16 port() const { return m_server.port(); }

    /// The notes answered to the completions asked for from now on.
    void setNotes(QString notes) { m_notes = std::move(notes); }
    /// Held, the completions asked for wait; released, the waiting ones are
    /// answered (each with the notes set when it was asked) and new ones at once.
    void hold() { m_holding = true; }
    void release();
    int heldAnswers() const { return int(m_held.size()); }

    /// The completions asked for.
    int completions() const { return m_completions; }
    /// The request body of the last completion (its prompt holds the transcript).
    QByteArray lastRequest() const { return m_lastRequest; }
    /// A line per request, for failure messages.
    QString describe() const;

private:
    LoopbackHttpServer::Response answer(const LoopbackHttpServer::Request& request);

    QString m_notes;
    bool m_holding = false;
    std::vector<std::function<void()>> m_held;
    LoopbackHttpServer m_server;
    int m_completions = 0;
    QByteArray m_lastRequest;
};

} // namespace velm::test
