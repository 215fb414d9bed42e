#pragma once

#include "diarization/UnavailableStreamingDiarizationModel.h"

#include <QCoroTask>
#include <QUrl>

#include <optional>

namespace velm {

class StreamingDiarizationModelFactory;

/// Where the meeting and batch diarizers get their speaker model: its folder
/// (downloaded first when needed), the runtime that loads it, and the
/// microphone's voice-activity model. Main thread.
class DiarizationModelSource {
public:
    virtual ~DiarizationModelSource() = default;
    /// The model's folder; throws when the model cannot be had (not
    /// available here, download failed).
    virtual QCoro::Task<QUrl> ensureModelFolder() = 0;
    virtual StreamingDiarizationModelFactory& models() = 0;
    /// Set when this system cannot run the model at all: nothing is then
    /// loaded or downloaded, and every request fails with it at once.
    virtual std::optional<DiarizationUnavailableError> unavailable() const { return std::nullopt; }
    /// The voice-activity model that gates the microphone channel; none: no gate.
    virtual std::optional<QUrl> microphoneVADModelURL() const = 0;
};

} // namespace velm
