#pragma once

#include "agent/AgentRecords.h"

namespace velm {

/// The size the reply panel opens at for a request, estimated from character
/// counts and fixed line heights before anything is laid out. Points.
struct AgentLayoutHint {
    double summaryHeight = 0;
    double maxHeight = 0;
    double width = 0;
    bool usesMaxSummaryHeight = false;
    bool operator==(const AgentLayoutHint&) const = default;

    static AgentLayoutHint forSession(const AgentSession& session);
    /// Height of `text` in the panel's body at `width`: 18 points per wrapped
    /// line, 10 per blank line.
    static double estimatedTextHeight(const QString& text, double width);
};

/// What the panel's body will show for a request, and the room around it.
struct AgentLayoutPreview {
    QString markdown;
    int lineCount = 0;
    double titleHeight = 0;
    double progressHeight = 0;
    double optionButtonsHeight = 0;

    static AgentLayoutPreview forSession(const AgentSession& session);
    static AgentLayoutPreview forPermission(const QString& text, double titleHeight);
    static AgentLayoutPreview forQuestions(const QString& text, double titleHeight);
};

} // namespace velm
