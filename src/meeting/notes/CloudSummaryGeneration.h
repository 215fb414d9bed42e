#pragma once

#include "catalog/Model.h"
#include "util/Error.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <stop_token>

namespace velm {

class CloudState;
class CompletedLineStreamer;

/// A cloud summary that failed: code 0 for the client's error (its message
/// is the description), code 1 for the time-out.
class CloudSummaryError : public Error {
public:
    enum Code { requestFailed = 0, timedOut = 1 };
    CloudSummaryError(Code code, QString description) : m_code(code), m_description(std::move(description)) {}
    QString domain() const override { return QStringLiteral("MeetingSummaryStage"); }
    int code() const override { return m_code; }
    QString localizedDescription() const override { return m_description; }

private:
    Code m_code;
    QString m_description;
};

/// Writes a meeting's notes with a cloud model in one streamed request, the
/// text so far going to `streamer` as it arrives. The first of completion,
/// error, time-out and cancellation decides; a time-out or a cancellation
/// also aborts the request, so nothing keeps streaming (and costing) after
/// the result is known. Throws CloudSummaryError, or CancellationError when
/// `cancel` is requested. Main thread only; `streamer` must outlive the call.
QCoro::Task<QString> runCloudSummary(CloudState& cloudState, QString prompt, QString systemPrompt, Model model,
                                     CompletedLineStreamer& streamer, std::stop_token cancel = {},
                                     std::chrono::milliseconds timeout = std::chrono::seconds(120));

} // namespace velm
