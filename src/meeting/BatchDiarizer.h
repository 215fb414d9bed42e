#pragma once

#include "meeting/MeetingTranscriberPorts.h"

#include <memory>

namespace velm {

class Diarizer;
class DiarizationModelSource;

/// The one speaker pass over whole recordings, for a meeting's final
/// transcript and for dictations whose mode asks for speaker labels. A
/// diarizer serves one pass: `prewarm` loads the next one ahead. Every
/// failure keeps the segments as they are. Main thread.
class BatchDiarizer final : public MeetingBatchDiarizer {
public:
    explicit BatchDiarizer(DiarizationModelSource& source);
    ~BatchDiarizer() override;

    /// Starts loading a diarizer unless one is pending.
    void prewarm();
    /// The pending diarizer (loading one when none is); nothing stays pending.
    QCoro::Task<std::shared_ptr<Diarizer>> takePreparedDiarizer();
    QCoro::Task<std::shared_ptr<Diarizer>> loadDiarizer();
    QCoro::Task<std::vector<RecordingSegment>> diarize(std::vector<float> samples,
                                                       std::vector<RecordingSegment> segments) override;

private:
    struct Pending;
    DiarizationModelSource& m_source;
    std::shared_ptr<Pending> m_pending;
};

} // namespace velm
