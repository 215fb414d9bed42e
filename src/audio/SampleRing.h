#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <vector>

namespace velm {

/// Single-producer single-consumer ring of samples. `write` (the producer,
/// typically a real-time audio thread) neither locks nor allocates.
/// `reset`, `release` and `clear` only while the producer is quiet.
class SampleRing {
public:
    void reset(size_t capacity)
    {
        m_buffer.assign(capacity, 0.0f);
        clear();
    }
    /// Lets the storage go (capacity 0, every write refused) until the next `reset`.
    void release()
    {
        std::vector<float>().swap(m_buffer);
        clear();
    }
    void clear()
    {
        m_written.store(0, std::memory_order_relaxed);
        m_read.store(0, std::memory_order_release);
    }
    size_t capacity() const { return m_buffer.size(); }
    size_t readable() const
    {
        return m_written.load(std::memory_order_acquire) - m_read.load(std::memory_order_acquire);
    }

    /// All or nothing: false (and nothing written) when there is no room.
    bool write(const float* data, size_t count)
    {
        const size_t capacity = m_buffer.size();
        const size_t written = m_written.load(std::memory_order_relaxed);
        const size_t read = m_read.load(std::memory_order_acquire);
        if (capacity == 0 || count > capacity - (written - read))
            return false;
        const size_t start = written % capacity;
        const size_t first = std::min(count, capacity - start);
        std::copy_n(data, first, m_buffer.data() + start);
        std::copy_n(data + first, count - first, m_buffer.data());
        m_written.store(written + count, std::memory_order_release);
        return true;
    }

    /// Reads up to `maximum` samples; returns how many.
    size_t read(float* out, size_t maximum)
    {
        const size_t capacity = m_buffer.size();
        const size_t read = m_read.load(std::memory_order_relaxed);
        const size_t available = m_written.load(std::memory_order_acquire) - read;
        const size_t count = std::min(available, maximum);
        if (count == 0)
            return 0;
        const size_t start = read % capacity;
        const size_t first = std::min(count, capacity - start);
        std::copy_n(m_buffer.data() + start, first, out);
        std::copy_n(m_buffer.data(), count - first, out + first);
        m_read.store(read + count, std::memory_order_release);
        return count;
    }

private:
    std::vector<float> m_buffer;
    std::atomic<size_t> m_written{0};
    std::atomic<size_t> m_read{0};
};

} // namespace velm
