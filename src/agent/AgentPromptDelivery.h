#pragma once

#include "agent/AgentMCPManager.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

namespace velm {

/// Finishes a meeting hand-off inside the agent application once it is in
/// front: pastes the prompt the link could not carry (through the dictation
/// paste, which alone puts the user's clipboard back) and presses Return.
/// The application gets 40 looks, a quarter second apart, to come to the
/// front and must stay there for 0.8 s; a later hand-off cancels an earlier
/// one still waiting. Main thread.
class AgentPromptDelivery : public QObject {
    Q_OBJECT
public:
    struct Ports {
        /// The catalogues' identifier of the application in front; empty for none.
        std::function<QString()> frontmostBundleIdentifier;
        /// Pastes the text; `delivered` runs once its keys went out.
        std::function<void(const QString& text, std::function<void()> delivered)> paste;
        std::function<bool()> pressReturn;
        int lookMs = 250;
        int settleMs = 800;
    };
    static constexpr int kLooks = 40;

    explicit AgentPromptDelivery(Ports ports, QObject* parent = nullptr);

    void deliver(AgentMCPClient client, std::optional<QString> prompt);
    bool isDelivering() const { return m_client.has_value(); }

signals:
    /// The delivery ended: Return was pressed, or it gave up or was replaced.
    void finished(bool delivered);

private:
    bool inFront() const;
    void look();
    void settled();
    void end(bool delivered);

    Ports m_ports;
    QTimer m_timer;
    std::optional<AgentMCPClient> m_client;
    std::optional<QString> m_prompt;
    int m_looks = 0;
    bool m_settling = false;
    quint64 m_generation = 0;
};

} // namespace velm
