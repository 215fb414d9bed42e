#include "FramedEchoCanceller.h"

#include <algorithm>
#include <cmath>

namespace velmoecho {

namespace {

// A NaN or infinity reaching the adaptive filter would spread into every
// later frame of the meeting; silence in its place costs one sample.
void appendFinite(std::vector<float>& pending, const float* samples, std::size_t count)
{
    pending.reserve(pending.size() + count);
    for (std::size_t i = 0; i < count; ++i)
        pending.push_back(std::isfinite(samples[i]) ? samples[i] : 0.0f);
}

} // namespace

bool FramedEchoCanceller::isSupportedRate(int32_t sampleRate)
{
    return sampleRate == 8000 || sampleRate == 16000 || sampleRate == 32000 || sampleRate == 48000;
}

FramedEchoCanceller::FramedEchoCanceller(int32_t sampleRate, std::unique_ptr<EchoFrameProcessor> processor)
    : m_frameSize(std::size_t(sampleRate / 100)), m_processor(std::move(processor))
{
    primeOutput();
}

void FramedEchoCanceller::primeOutput()
{
    m_output.assign(m_frameSize, 0.0f);
}

void FramedEchoCanceller::process(const float* render, const float* capture, float* output, std::size_t count)
{
    if (count == 0)
        return;
    appendFinite(m_pendingRender, render, count);
    appendFinite(m_pendingCapture, capture, count);

    std::vector<float> renderFrame(m_frameSize);
    std::vector<float> captureFrame(m_frameSize);
    std::vector<float> outputFrame(m_frameSize);
    std::size_t offset = 0;
    while (m_pendingCapture.size() - offset >= m_frameSize) {
        std::copy_n(m_pendingRender.begin() + std::ptrdiff_t(offset), m_frameSize, renderFrame.begin());
        std::copy_n(m_pendingCapture.begin() + std::ptrdiff_t(offset), m_frameSize, captureFrame.begin());
        m_processor->analyzeRender(renderFrame.data());
        if (!m_processor->processCapture(captureFrame.data(), outputFrame.data()))
            outputFrame = captureFrame;
        m_output.insert(m_output.end(), outputFrame.begin(), outputFrame.end());
        offset += m_frameSize;
    }
    m_pendingRender.erase(m_pendingRender.begin(), m_pendingRender.begin() + std::ptrdiff_t(offset));
    m_pendingCapture.erase(m_pendingCapture.begin(), m_pendingCapture.begin() + std::ptrdiff_t(offset));

    // The queue started one frame ahead and grows by whole frames, so it
    // always holds more than count samples here.
    std::copy_n(m_output.begin(), count, output);
    m_output.erase(m_output.begin(), m_output.begin() + std::ptrdiff_t(count));
}

void FramedEchoCanceller::reset()
{
    m_pendingRender.clear();
    m_pendingCapture.clear();
    primeOutput();
    m_processor->reinitialise();
}

} // namespace velmoecho
