#pragma once

#include <memory>
#include <vector>

namespace velm {

/// Mono float from a tap's rate to the 16 kHz of the system-audio consumers.
/// The filter's state carries from one buffer to the next, so a stream cut
/// into buffers sounds as one. One thread at a time.
class SystemAudioResampler {
public:
    static constexpr double kTargetRate = 16000;

    /// None when the rate cannot be converted.
    static std::unique_ptr<SystemAudioResampler> make(double inputRate);
    ~SystemAudioResampler();
    SystemAudioResampler(const SystemAudioResampler&) = delete;
    SystemAudioResampler& operator=(const SystemAudioResampler&) = delete;

    double inputRate() const { return m_inputRate; }
    /// Empty when there is nothing to hand on yet.
    std::vector<float> convert(const std::vector<float>& input);
    /// How far the last sample `convert` handed on lies behind the end of
    /// the input it was given, in seconds: the filter's delay and what it
    /// still holds.
    double delaySeconds() const;

private:
    struct Converter;
    SystemAudioResampler(double inputRate, std::unique_ptr<Converter> converter);

    double m_inputRate;
    std::unique_ptr<Converter> m_converter;
};

} // namespace velm
