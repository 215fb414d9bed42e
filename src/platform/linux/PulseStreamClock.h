#pragma once

#include <array>
#include <chrono>
#include <cstddef>

namespace velm {

/// Where a record stream's samples stand on the SoundCaptureClock, kept from
/// the server's timing updates. Each update tells when the stream's first
/// byte was captured (its origin, see pulseStreamOrigin); the samples keep
/// time with it, so every update should tell the same. One now and then does
/// not: a busy server or loop thread is put off between taking its figures
/// and its clock, or the update meets a render of the output, and that
/// update's origin is a millisecond to a render late. So the origin used is
/// the middle one of the last three: one such update changes nothing, and a
/// true shift of the stream (the output takes a new stream just as the
/// recording starts) is followed from the second update that shows it.
/// Updates are asked for at least every kRefresh, with the data, so that the
/// three span a few tenths of a second rather than libpulse's own 1.5 s apart.
/// Loop thread only (guarded by the loop lock).
class PulseStreamClock {
public:
    static constexpr std::chrono::milliseconds kRefresh{100};

    /// Forgets all updates (a new stream).
    void reset();
    /// An update told `origin` (kUnknown is ignored).
    void addOrigin(double origin);
    /// The origin to date by: kUnknown before the first update.
    double origin() const;
    /// Whether to ask for an update at `now`; true notes that one is asked.
    bool refreshDue(std::chrono::steady_clock::time_point now);

private:
    std::array<double, 3> m_origins{};
    size_t m_count = 0; ///< Updates heard, up to the array's size.
    size_t m_next = 0;  ///< Where the next one goes.
    std::chrono::steady_clock::time_point m_askedAt{};
};

} // namespace velm
