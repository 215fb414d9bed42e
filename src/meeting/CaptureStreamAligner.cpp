#include "meeting/CaptureStreamAligner.h"

#include <algorithm>
#include <cmath>

namespace velm {

namespace {

constexpr double kRate = 16000;
/// The misplacement is worked off over about this long.
constexpr double kCorrectionSeconds = 1.0;
/// Capture times jitter by a millisecond or so; they are averaged over about this long.
constexpr double kSmoothingSeconds = 0.25;
/// The window a quiet stretch is judged over: 10 ms.
constexpr std::size_t kQuietWindow = 160;

/// Catmull-Rom: exact at whole positions, smooth between them.
float interpolate(float before, float a, float b, float after, double t)
{
    const double t2 = t * t;
    const double t3 = t2 * t;
    return float(0.5 * ((2.0 * a) + (-before + b) * t + (2.0 * before - 5.0 * a + 4.0 * b - after) * t2 +
                        (-before + 3.0 * a - 3.0 * b + after) * t3));
}

} // namespace

void CaptureStreamAligner::reset()
{
    m_placed = false;
    m_pending.clear();
    m_position = 1;
    m_step = 1;
    m_smoothedError = 0;
    m_sincePlaced = 0;
    m_catchUp = 0;
    m_holdBack = 0;
    m_judgedUntil = 0;
    m_quietRun = 0;
    m_sincePause = 0;
}

void CaptureStreamAligner::append(const std::vector<float>& input, double firstIndex, qint64 stagedEnd,
                                  std::vector<float>& staged)
{
    if (input.empty())
        return;
    if (!m_placed || !std::isfinite(firstIndex)) {
        const qint64 gap = std::isfinite(firstIndex) ? qint64(std::llround(firstIndex)) - stagedEnd : 0;
        // A buffer captured wholly before where the stream would begin (a
        // device's backlog handed over at its start) is left out, and the
        // stream is placed by the first one that reaches that point: placed
        // on it, the rest of the backlog would stand as a debt to catch up.
        if (!m_placed && gap < 0 && std::size_t(-gap) >= input.size())
            return;
        const std::size_t skip = gap < 0 ? std::min<std::size_t>(std::size_t(-gap), input.size()) : 0;
        if (gap > 0)
            staged.insert(staged.end(), std::size_t(gap), 0.0f);
        if (!m_placed) {
            reset();
            m_pending.assign(1, 0.0f);
            m_placed = true;
        }
        m_pending.insert(m_pending.end(), input.begin() + std::ptrdiff_t(skip), input.end());
        m_sincePlaced += qint64(input.size() - skip);
        resample(staged);
        return;
    }

    // The next sample out sits at stagedEnd; by its capture time it belongs at
    // firstIndex plus its distance from the buffer's first sample, less what
    // is still to be left out or put in at the next pause.
    const double firstPending = double(m_pending.size());
    m_pending.insert(m_pending.end(), input.begin(), input.end());
    m_sincePlaced += qint64(input.size());
    const double belongsAt = firstIndex + (m_position - firstPending);
    const double error = double(stagedEnd) - belongsAt;
    const double outstanding = double(m_catchUp - m_holdBack);
    const bool settling = m_sincePlaced <= kSettlingSamples;
    const double stepBeyond = double(settling ? kSettlingToleranceSamples : kResyncSamples);
    if (error < -stepBeyond) {
        // Lost or not yet captured: silence where the stream has nothing.
        staged.insert(staged.end(), std::size_t(std::llround(-error)), 0.0f);
        m_smoothedError = 0;
        m_catchUp = 0;
        m_holdBack = 0;
    } else if (error > stepBeyond) {
        // Too late on the timeline: quiet samples are left out until it is
        // back in place.
        m_catchUp = qint64(std::llround(error));
        m_holdBack = 0;
        m_smoothedError = 0;
    } else if (m_sincePause > kNoPauseSamples) {
        // A stream without pauses (music) is resampled by a hair instead,
        // what waited for a pause included.
        const double weight = std::min(1.0, double(input.size()) / (kRate * kSmoothingSeconds));
        m_smoothedError += double(m_catchUp - m_holdBack);
        m_catchUp = 0;
        m_holdBack = 0;
        m_smoothedError += weight * (error - m_smoothedError);
        const double beyond =
            std::copysign(std::max(0.0, std::fabs(m_smoothedError) - kDeadBandSamples), m_smoothedError);
        m_step = 1.0 + std::clamp(beyond / (kRate * kCorrectionSeconds), -kMaxRateCorrection, kMaxRateCorrection);
        resample(staged);
        return;
    } else {
        // Capture times jitter, and a device's clock drifts: the smoothed
        // misplacement beyond the dead band is worked off at the next pause.
        const double weight = std::min(1.0, double(input.size()) / (kRate * kSmoothingSeconds));
        m_smoothedError += weight * (error - outstanding - m_smoothedError);
        if (std::fabs(m_smoothedError) > kDeadBandSamples) {
            const auto amount = qint64(std::llround(m_smoothedError));
            if (amount > 0)
                m_catchUp += amount;
            else
                m_holdBack -= amount;
            m_smoothedError = 0;
        }
    }
    m_step = 1.0;
    resample(staged);
}

bool CaptureStreamAligner::isQuietAt(std::size_t index) const
{
    double energy = 0;
    for (std::size_t i = index; i < index + kQuietWindow; ++i)
        energy += double(m_pending[i]) * double(m_pending[i]);
    return energy < double(kQuietLevel) * double(kQuietLevel) * double(kQuietWindow);
}

void CaptureStreamAligner::resample(std::vector<float>& staged)
{
    // Each output sample reads one sample before and two after its position.
    while (m_position + 2.0 < double(m_pending.size())) {
        const auto at = std::size_t(m_position);
        if (at >= m_judgedUntil) {
            // Each window is judged whole before any of it goes out, so a
            // pause is measured without a gap at each buffer's end; while a
            // correction waits for a pause, the stream's last 10 ms wait too.
            if (at + kQuietWindow > m_pending.size()) {
                if (m_catchUp > 0 || m_holdBack > 0)
                    break;
            } else {
                m_judgedUntil = at + kQuietWindow;
                m_quietRun = isQuietAt(at) ? m_quietRun + qint64(kQuietWindow) : 0;
                m_sincePause = m_quietRun > kPauseSamples ? 0 : m_sincePause + qint64(kQuietWindow);
                if (m_quietRun > kPauseSamples && m_catchUp > 0) {
                    const qint64 skip = std::min<qint64>(m_catchUp, qint64(kQuietWindow));
                    m_position += double(skip);
                    m_catchUp -= skip;
                    continue;
                }
                if (m_quietRun > kPauseSamples && m_holdBack > 0) {
                    const qint64 silence = std::min<qint64>(m_holdBack, qint64(kQuietWindow));
                    staged.insert(staged.end(), std::size_t(silence), 0.0f);
                    m_holdBack -= silence;
                }
            }
        }
        const double base = std::floor(m_position);
        const auto i = std::size_t(base);
        const double t = m_position - base;
        const float before = i > 0 ? m_pending[i - 1] : m_pending[i];
        staged.push_back(t == 0.0 ? m_pending[i]
                                  : interpolate(before, m_pending[i], m_pending[i + 1], m_pending[i + 2], t));
        m_position += m_step;
    }
    const double keepFrom = std::floor(m_position) - 1.0;
    if (keepFrom > 0) {
        const auto drop = std::min(std::size_t(keepFrom), m_pending.size());
        m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(drop));
        m_position -= double(drop);
        m_judgedUntil = m_judgedUntil > drop ? m_judgedUntil - drop : 0;
    }
}

} // namespace velm
