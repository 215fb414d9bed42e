#include "springs/SpringMotionPhysics.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <vector>

using namespace springs;

// Performance figure, printed rather than asserted: one frame's steps of 100
// moving objects.
TEST(SpringBenchmark, HundredObjectsPerFrame)
{
    const SpringMotionPhysics physics(kPanelSpring, kWindowTimeStep);
    std::vector<SpringMotionState> states(100);
    for (std::size_t i = 0; i < states.size(); ++i)
        states[i].position = {double(i), double(i) * 2};
    const int frames = 2000;
    double checksum = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        for (auto& s : states) {
            s = physics.nextState(s, {500, 300});
            checksum += s.position.x;
        }
    }
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    std::printf("[bench] spring steps of 100 objects: %.3f us per frame (checksum %.1f)\n", spent.count() / frames,
                checksum);
    EXPECT_GT(checksum, 0);
}
