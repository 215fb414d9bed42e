#pragma once

#include "database/RecordingTable.h"

#include <QObject>

#include <optional>

namespace velm {

/// The figures the user asked to share. Setting a payload asks the settings
/// window for the share sheet; the sheet clears it when it closes.
class StatsShareState : public QObject {
    Q_OBJECT
public:
    struct Payload {
        RecordingStats stats;
        bool isAllTime = true;
        bool operator==(const Payload&) const = default;
    };

    using QObject::QObject;

    const std::optional<Payload>& payload() const { return m_payload; }
    void setPayload(std::optional<Payload> payload)
    {
        if (payload == m_payload)
            return;
        m_payload = std::move(payload);
        emit payloadChanged();
    }

signals:
    void payloadChanged();

private:
    std::optional<Payload> m_payload;
};

/// Whether the typing-speed test is wanted over the settings window.
class TypingSpeedTestState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPresented READ isPresented WRITE setPresented NOTIFY isPresentedChanged)
public:
    using QObject::QObject;

    bool isPresented() const { return m_presented; }
    void setPresented(bool presented)
    {
        if (presented == m_presented)
            return;
        m_presented = presented;
        emit isPresentedChanged();
    }

signals:
    void isPresentedChanged();

private:
    bool m_presented = false;
};

} // namespace velm
