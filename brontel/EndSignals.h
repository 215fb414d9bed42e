#pragma once

#include <csignal>
#include <initializer_list>

namespace brontel {

// The signals by which an agent ends a waiting hook: interrupt (the user's
// Ctrl-C in the agent), terminate (the agent's timeout) and hang-up (its
// terminal closed). While an instance lives, the signals given to it are
// caught: the handler only notes the signal and writes a byte to a pipe, so
// that a wait on wakeFd() ends at once and all the cleaning up happens in the
// ordinary flow. One instance at a time. A signal the agent started us with
// ignored stays ignored.
class EndSignals {
public:
    explicit EndSignals(std::initializer_list<int> signals);
    // Gives the signals their earlier handling back.
    ~EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    void catchAlso(int signal);
    // The first signal caught, 0 while none came.
    int caught() const;
    // Readable once a signal was caught; -1 when no pipe could be had (the
    // wait is then cut short by the interrupted system call alone).
    int wakeFd() const;

    // Ends the process the way `signal` would have without a handler, so
    // that the agent sees its hook killed as it asked.
    [[noreturn]] static void endBy(int signal);

private:
    static constexpr int kMaxSignals = 4;
    int m_signals[kMaxSignals] {};
    struct sigaction m_previous[kMaxSignals] {};
    int m_count = 0;
};

}  // namespace brontel
