/*
 * Waits for an agent application to come to the front, lets it settle, then pastes and presses
 * Return through the ports. One single-shot timer drives it, and m_settling decides whether a
 * timeout runs settled() or look(). A set m_client marks an open delivery, while m_generation
 * tells a late paste callback that its delivery is over.
 */
#include "agent/AgentPromptDelivery.h"

#include <QPointer>

namespace velm {

AgentPromptDelivery::AgentPromptDelivery(Ports ports, QObject* parent) : QObject(parent), m_ports(std::move(ports))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_settling)
            settled();
        else
            look();
    });
}

bool AgentPromptDelivery::inFront() const
{
    return m_client && m_ports.frontmostBundleIdentifier &&
           m_ports.frontmostBundleIdentifier() == QLatin1String(AgentMCPManager::info(*m_client).bundleIdentifier);
}

void AgentPromptDelivery::deliver(AgentMCPClient client, std::optional<QString> prompt)
{
    // Must come before the new values are stored, because end() clears them.
    if (m_client)
        end(false);
    ++m_generation;
    m_client = client;
    m_prompt = std::move(prompt);
    m_looks = 0;
    m_settling = inFront();
    m_timer.start(m_settling ? m_ports.settleMs : m_ports.lookMs);
}

void AgentPromptDelivery::look()
{
    // The check in deliver() is the first look, so 39 rounds here make up kLooks.
    if (m_looks == kLooks - 1) {
        end(false);
        return;
    }
    ++m_looks;
    m_settling = inFront();
    m_timer.start(m_settling ? m_ports.settleMs : m_ports.lookMs);
}

void AgentPromptDelivery::settled()
{
    if (!inFront()) {
        // Gone again: keep looking as before.
        m_settling = false;
        look();
        return;
    }
    if (!m_prompt) {
        const bool pressed = m_ports.pressReturn && m_ports.pressReturn();
        end(pressed);
        return;
    }
    const quint64 generation = m_generation;
    const QString prompt = *m_prompt;
    m_timer.stop();
    m_settling = false;
    // The paste keeps the delivery open until its keys went out.
    m_prompt.reset();
    // The callback may run after this object is gone or a later delivery has begun; both checks
    // keep it from pressing Return then.
    m_ports.paste(prompt, [self = QPointer(this), generation] {
        if (!self || self->m_generation != generation || !self->m_client)
            return;
        // Return only into the application the prompt went to.
        const bool pressed = self->inFront() && self->m_ports.pressReturn && self->m_ports.pressReturn();
        self->end(pressed);
    });
}

void AgentPromptDelivery::end(bool delivered)
{
    // Everything is cleared before the signal, so a slot already sees isDelivering() as false.
    m_timer.stop();
    m_client.reset();
    m_prompt.reset();
    m_settling = false;
    ++m_generation;
    emit finished(delivered);
}

} // namespace velm
