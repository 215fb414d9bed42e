/*
 * Finds by experiment how many samples an engine's output trails its capture input. Quiet noise is
 * fed as capture against a silent render signal, the last frames of input and output are
 * collected, and the shift with the largest correlation is the answer. The engine keeps whatever
 * state the run leaves in it.
 */
#include "OutputLag.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace velmoecho {

namespace {

/// The lag, up to `largest`, at which `later` follows `earlier` best.
std::size_t lagOf(const std::vector<float>& later, const std::vector<float>& earlier, std::size_t largest)
{
    // Only a positive sum larger than the best so far wins, so ties keep the shorter lag and a
    // silent output gives 0.
    std::size_t best = 0;
    double bestSum = 0;
    for (std::size_t lag = 0; lag <= largest && lag < later.size(); ++lag) {
        double sum = 0;
        // Starting at lag keeps the index into earlier from going below zero; earlier must be at
        // least as long as later.
        for (std::size_t i = lag; i < later.size(); ++i)
            sum += double(later[i]) * earlier[i - lag];
        if (sum > bestSum) {
            bestSum = sum;
            best = lag;
        }
    }
    return best;
}

} // namespace

std::size_t measureOutputLag(EchoFrameProcessor& processor, std::size_t frameSize, int frames, int measuredFrames)
{
    std::vector<float> render(frameSize, 0.0f);
    std::vector<float> capture(frameSize);
    std::vector<float> output(frameSize);
    std::vector<float> capturedTail;
    std::vector<float> outputTail;
    // A fixed seed repeats the same noise on every run.
    uint32_t state = 0x9e3779b9u;
    for (int frame = 0; frame < frames; ++frame) {
        for (float& sample : capture) {
            state = state * 1664525u + 1013904223u;
            // Uniform noise at about -75 dBFS, a quiet microphone's floor.
            sample = (float(state >> 8) / float(1u << 24) - 0.5f) * 0.0006f;
        }
        // The backend may overwrite its render frame.
        std::fill(render.begin(), render.end(), 0.0f);
        processor.analyzeRender(render.data());
        // A failed frame passes through unchanged and so counts as having no lag.
        if (!processor.processCapture(capture.data(), output.data()))
            output = capture;
        // Earlier frames only let the engine settle: with 100 frames and 20 measured, frames 80 to
        // 99 are kept.
        if (frame >= frames - measuredFrames) {
            capturedTail.insert(capturedTail.end(), capture.begin(), capture.end());
            outputTail.insert(outputTail.end(), output.begin(), output.end());
        }
    }
    return lagOf(outputTail, capturedTail, 4 * frameSize);
}

} // namespace velmoecho
