#pragma once

#include "agent/AgentRecords.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace velm {

/// What the reply screen holds for the displayed request: the draft, the
/// parsed request and the user's clicked choices.
struct AgentPromptState {
    QString pendingMessage;
    QStringList attachments;
    std::optional<PermissionData> permission;
    std::optional<QList<PermissionData>> permissionBatch;
    int permissionIndex = 0;
    QMap<QString, QString> permissionReplies;
    std::optional<ElicitationData> elicitation;
    QSet<QString> selectedOptions;
    int optionFocusIndex = -1;
    int elicitationQuestionIndex = 0;
    QMap<int, QSet<QString>> elicitationAnswers;

    /// The text a send writes now. A JSON answer that cannot be encoded
    /// gives the empty answer, which hands the decision back to the agent's
    /// own prompt rather than approving anything.
    QString messageForSend() const;
    bool hasReplyToSend() const;
};

} // namespace velm
