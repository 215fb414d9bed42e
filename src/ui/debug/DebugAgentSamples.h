#pragma once

#include <QString>

namespace velm::debugagent {

/// Markdown samples that exercise the chat surface's rendering.
QString sampleLongSummary();
QString sampleCodeOutput();
QString sampleCodeAndDiff();
QString samplePlan();
QString sampleLongPendingMessage();

} // namespace velm::debugagent
