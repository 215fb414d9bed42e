#pragma once

#include <cmath>
#include <vector>

namespace velm {

/// Linear-interpolation rate conversion of a continuous mono stream. The
/// read position carries over from block to block, so blocks of any size
/// give the same samples as one long block and no drift accumulates.
class LinearResampler {
public:
    void reset(double fromRate, double toRate)
    {
        m_ratio = (fromRate > 0 && toRate > 0) ? fromRate / toRate : 1.0;
        m_position = 0;
        m_previous = 0;
    }
    bool isPassThrough() const { return m_ratio == 1.0; }
    /// Where, in input samples from the next block's first, the next output sample is read.
    double nextPosition() const { return isPassThrough() ? 0.0 : m_position; }

    /// Appends the converted samples of `input` to `output`.
    void process(const float* input, size_t count, std::vector<float>& output)
    {
        if (count == 0)
            return;
        if (isPassThrough()) {
            output.insert(output.end(), input, input + count);
            return;
        }
        const double last = double(count - 1);
        double position = m_position;
        while (position <= last) {
            const double base = std::floor(position);
            const auto index = long(base);
            const double fraction = position - base;
            const float a = index < 0 ? m_previous : input[index];
            const float b = size_t(index + 1) < count ? input[index + 1] : a;
            output.push_back(float(a + (b - a) * fraction));
            position += m_ratio;
        }
        m_position = position - double(count);
        m_previous = input[count - 1];
    }

private:
    double m_ratio = 1.0;
    double m_position = 0; ///< Next read position, relative to the next block's first sample.
    float m_previous = 0;  ///< Last sample of the previous block (position -1).
};

} // namespace velm
