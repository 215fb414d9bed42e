// The wrapper on the engine this library was built with, for programs that
// link the engine itself (the library's tests and benchmarks, the module
// that carries it); the application reaches it through that module.
#include "velmoecho/EchoCanceller.h"

namespace velmoecho {

std::unique_ptr<EchoCanceller> EchoCanceller::create(int32_t sampleRate, int32_t delayMs)
{
    return create(*echo_canceller_functions(), sampleRate, delayMs);
}

} // namespace velmoecho
