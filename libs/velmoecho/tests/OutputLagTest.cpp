#include "OutputLag.h"

#include <gtest/gtest.h>

#include <deque>

using namespace velmoecho;

namespace {

// Hands out its capture `lag` samples late, at a third of its level, as an
// engine with its own framing does; or fails every frame.
struct LaggingProcessor final : EchoFrameProcessor {
    std::size_t frameSize;
    std::deque<float> line;
    bool fails = false;
    bool renderSilent = true;

    LaggingProcessor(std::size_t size, std::size_t lag) : frameSize(size), line(lag, 0.0f) {}

    void analyzeRender(float* frame) override
    {
        for (std::size_t i = 0; i < frameSize; ++i)
            renderSilent = renderSilent && frame[i] == 0.0f;
        frame[0] = 1.0f; // the engine may write into its copy
    }
    bool processCapture(const float* capture, float* output) override
    {
        line.insert(line.end(), capture, capture + frameSize);
        for (std::size_t i = 0; i < frameSize; ++i)
            output[i] = fails ? 5.0f : line[i] / 3.0f;
        line.erase(line.begin(), line.begin() + std::ptrdiff_t(frameSize));
        return !fails;
    }
    void reinitialise() override {}
};

TEST(OutputLag, FindsHowLateTheEngineHandsOutItsCapture)
{
    struct Case {
        std::size_t frameSize;
        std::size_t lag;
    };
    for (const Case& c : {Case{160, 0}, Case{160, 128}, Case{80, 88}, Case{480, 430}, Case{480, 1900}}) {
        SCOPED_TRACE(testing::Message() << c.frameSize << " " << c.lag);
        LaggingProcessor processor(c.frameSize, c.lag);
        EXPECT_EQ(measureOutputLag(processor, c.frameSize, 60, 50), c.lag);
        EXPECT_TRUE(processor.renderSilent);
    }
}

TEST(OutputLag, AnEngineThatFailsEveryFrameLagsNothing)
{
    // Its frames pass through unprocessed, as the framed canceller passes them.
    LaggingProcessor processor(160, 128);
    processor.fails = true;
    EXPECT_EQ(measureOutputLag(processor, 160, 60, 50), 0u);
}

} // namespace
