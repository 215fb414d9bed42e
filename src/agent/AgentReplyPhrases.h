#pragma once

#include "agent/AgentRecords.h"

#include <QString>

#include <optional>

namespace velm {

/// Reduces one permission answer, typed, dictated or clicked, to the word the
/// hook program reads ("allow", "always", "deny", "bypass"), a suggestion's
/// behaviour, or the trimmed free text. Any thread.
class AgentReplyPhrases {
public:
    /// `permission` absent: only the phrase tables apply.
    static QString normalize(const QString& reply, const std::optional<PermissionData>& permission);

    /// The reply with white space and line breaks removed at both ends.
    static QString trimmed(const QString& text);
};

} // namespace velm
