#pragma once

#include <QString>

namespace velm {

/// One message of a chat with a local language model: "system", "user" or
/// "assistant".
struct ChatMessage {
    QString role;
    QString content;
    bool operator==(const ChatMessage&) const = default;
};

} // namespace velm
