// Prints what one frame's spring steps of 100 moving objects cost. Run by hand:
// build/libs/springs/springs_benchmark [frames]
#include "springs/SpringMotionPhysics.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace springs;

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    const SpringMotionPhysics physics(kPanelSpring, kWindowTimeStep);
    std::vector<SpringMotionState> states(100);
    for (std::size_t i = 0; i < states.size(); ++i)
        states[i].position = {double(i), double(i) * 2};
    // Summed and printed so the compiler cannot drop the steps.
    double checksum = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        for (auto& s : states) {
            s = physics.nextState(s, {500, 300});
            checksum += s.position.x;
        }
    }
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    std::printf("spring steps of 100 objects: %.3f us per frame over %d frames (checksum %.1f)\n",
                spent.count() / frames, frames, checksum);
    // The form scripts/bench reads: BENCH <name> <value> <unit> [budget <op> <value>].
    std::printf("BENCH spring-steps-100-objects %.6g us\n", spent.count() / frames);
    return 0;
}
