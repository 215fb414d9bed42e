/*
 * Converts mono float audio to 16 kHz through one soxr stream that lives as long as its object.
 * The factory checks the rate and creates the converter, so an object never exists without a
 * handle. Buffers must come in stream order, and the delay query describes the state the last
 * conversion left.
 */
#include "audio/SystemAudioResampler.h"

#include "audio/SoxrLibrary.h"

#include <cmath>

namespace velm {

struct SystemAudioResampler::Converter {
    soxr_t handle = nullptr;
    ~Converter() { SoxrLibrary::get().soxr_delete(handle); }
};

std::unique_ptr<SystemAudioResampler> SystemAudioResampler::make(double inputRate)
{
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(inputRate >= 1000 && inputRate <= 768000))
        return nullptr;
    auto converter = std::make_unique<Converter>();
    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = SoxrLibrary::get().soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    // Medium quality keeps the delay a live consumer hears short.
    const soxr_quality_spec_t quality = SoxrLibrary::get().soxr_quality_spec(SOXR_MQ, 0);
    converter->handle = SoxrLibrary::get().soxr_create(inputRate, kTargetRate, 1, &error, &io, &quality, nullptr);
    if (error || !converter->handle)
        return nullptr;
    return std::unique_ptr<SystemAudioResampler>(new SystemAudioResampler(inputRate, std::move(converter)));
}

SystemAudioResampler::SystemAudioResampler(double inputRate, std::unique_ptr<Converter> converter)
    : m_inputRate(inputRate), m_converter(std::move(converter))
{
}

SystemAudioResampler::~SystemAudioResampler() = default;

std::vector<float> SystemAudioResampler::convert(const std::vector<float>& input)
{
    if (input.empty())
        return {};
    // Rounded up with 16 spare samples: 480 samples at 48000 Hz give 160 + 16 = 176 slots, and the
    // unused ones are cut off below.
    std::vector<float> output(size_t(std::ceil(double(input.size()) * kTargetRate / m_inputRate)) + 16);
    size_t consumed = 0;
    size_t produced = 0;
    const soxr_error_t error = SoxrLibrary::get().soxr_process(m_converter->handle, input.data(), input.size(),
                                                               &consumed, output.data(), output.size(), &produced);
    if (error)
        return {};
    output.resize(produced);
    return output;
}

double SystemAudioResampler::delaySeconds() const
{
    // soxr counts its delay in output samples, hence the division by the target rate: 160 samples
    // are 0.01 s.
    return SoxrLibrary::get().soxr_delay(m_converter->handle) / kTargetRate;
}

} // namespace velm
