/*
 * Lets the engine use a VoiceActivityDetector through its own voice activity port. create() picks
 * a detector and wraps it in a model, which converts between the port's floating-point segment
 * bounds and the detector's whole-number timestamps.
 */
#include "dictation/DetectorVoiceActivityFactory.h"

#include "transcription/VoiceActivityDetector.h"

#include <QFileInfo>

namespace velm {

namespace {

class DetectorVoiceActivityModel final : public VoiceActivityModel {
public:
    explicit DetectorVoiceActivityModel(VoiceActivityDetector detector) : m_detector(std::move(detector)) {}

    std::vector<Segment> segments(const std::vector<float>& samples) override
    {
        std::vector<Segment> out;
        for (const SpeechTimestamp& t : m_detector.voiceActivitySegments(samples))
            out.push_back({double(t.start), double(t.end)});
        return out;
    }

    std::vector<float> speechSamples(const std::vector<float>& samples, const std::vector<Segment>& segments,
                                     int paddingMs) override
    {
        std::vector<SpeechTimestamp> stamps;
        stamps.reserve(segments.size());
        // The cast cuts off fractions, so 1600.9 becomes 1600. Bounds that came from segments()
        // are whole numbers and return unchanged.
        for (const Segment& s : segments)
            stamps.push_back({qint64(s.start), qint64(s.end)});
        // The padding is in milliseconds, so the sample rate goes with it: at 16000 Hz, 100 ms is
        // 1600 samples.
        return VoiceActivityDetector::speechSamples(samples, stamps, paddingMs, m_detector.config().sampleRate);
    }

private:
    VoiceActivityDetector m_detector;
};

} // namespace

std::unique_ptr<VoiceActivityModel> DetectorVoiceActivityFactory::create(const Parameters& parameters)
{
    VoiceActivityConfig config;
    config.sampleRate = parameters.sampleRate;
    config.windowSizeMs = parameters.windowMs;
    config.minSilenceMs = parameters.minSilenceMs;
    config.minSpeechMs = parameters.minSpeechMs;
    config.threshold = parameters.threshold;
    std::optional<VoiceActivityDetector> detector;
    // An empty path, a missing file or a failed createSilero() all leave the detector unset, and
    // the general one is tried next.
    if (!m_sileroModelPath.isEmpty() && QFileInfo::exists(m_sileroModelPath))
        detector = VoiceActivityDetector::createSilero(config, m_sileroModelPath);
    if (!detector)
        detector = VoiceActivityDetector::create(config);
    // Callers get null when neither detector could be made and have to test for it.
    if (!detector)
        return nullptr;
    return std::make_unique<DetectorVoiceActivityModel>(std::move(*detector));
}

} // namespace velm
