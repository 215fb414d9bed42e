/*
 * Loads a whole ggml weights file into memory and walks it once from front to back, filling a
 * SileroWeights with finite floats or throwing at the first thing that does not fit. A
 * bounds-checked reader consumes the header, then tensor records until the bytes run out. A table
 * maps each expected tensor name to its shape and to the vector that receives it, so the records
 * may come in any order. Fields carry no markers, so they must be read in exactly the sequence
 * used here.
 */
#include "SileroWeights.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

namespace diarize {

namespace {

constexpr uint32_t kMagic = 0x67676d6c; // "ggml" read as a little-endian word
constexpr int32_t kFloat32 = 0;
constexpr int32_t kFloat16 = 1;

// The network this code computes; a file for another layout is refused.
constexpr int32_t kArchitecture[] = {512, 64, 4, 129, 128, 3, 128, 64, 3, 64, 64, 3, 64, 128, 3, 128, 128, 128, 1};
// These widths repeat the ones in kArchitecture (129 to 128, 128 to 64, 64 to 64, 64 to 128);
// change both together, or the shape checks no longer agree with the header check.
constexpr int kConvIn[4] = {129, 128, 64, 64};
constexpr int kConvOut[4] = {128, 64, 64, 128};

// A cursor over bytes it does not own: the vector must outlive the reader and keep its size, since
// take() hands out pointers into it.
class ByteReader {
public:
    explicit ByteReader(const std::vector<char>& bytes) : m_bytes(bytes) {}
    bool atEnd() const { return m_offset == m_bytes.size(); }
    const char* take(std::size_t length)
    {
        // m_offset never exceeds the size, so this subtraction cannot wrap, whereas m_offset +
        // length could for a huge length.
        if (length > m_bytes.size() - m_offset)
            throw std::runtime_error("file is truncated");
        const char* at = m_bytes.data() + m_offset;
        m_offset += length;
        return at;
    }
    int32_t int32()
    {
        // Copied rather than cast, because names of arbitrary length leave later fields unaligned.
        // The bytes are taken in the host's order.
        int32_t value;
        std::memcpy(&value, take(4), 4);
        return value;
    }

private:
    const std::vector<char>& m_bytes;
    std::size_t m_offset = 0;
};

// Widens a half-precision value by moving its bits: the exponent bias goes from 15 to 127 and the
// mantissa from 10 to 23 bits. For 0x3c00 the exponent 15 becomes 127 and the result is 1.0.
float halfToFloat(uint16_t half)
{
    const uint32_t sign = (half & 0x8000u) << 16;
    uint32_t exponent = (half >> 10) & 0x1f;
    uint32_t mantissa = half & 0x3ffu;
    uint32_t bits;
    if (exponent == 0x1f) {
        // Infinity and NaN survive the conversion; the loader rejects them afterwards.
        bits = sign | 0x7f800000u | (mantissa << 13);
    } else if (exponent == 0) {
        if (mantissa == 0) {
            bits = sign;
        } else { // subnormal: normalise
            int shift = 0;
            while (!(mantissa & 0x400u)) {
                mantissa <<= 1;
                ++shift;
            }
            mantissa &= 0x3ffu;
            // The leading bit is now implicit, and each shift lowers the exponent by one. For
            // 0x0001 the shift is 10, the exponent 103 and the value 2^-24.
            bits = sign | ((127 - 15 - shift + 1) << 23) | (mantissa << 13);
        }
    } else {
        bits = sign | ((exponent + 127 - 15) << 23) | (mantissa << 13);
    }
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

struct Expected {
    std::vector<int64_t> dims; // ggml order, dimensions of extent 1 left out
    std::vector<float>* target;
};

} // namespace

SileroWeights loadSileroWeights(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot open the weights file");
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        throw std::runtime_error("cannot read the weights file");
    ByteReader reader(bytes);

    if (static_cast<uint32_t>(reader.int32()) != kMagic)
        throw std::runtime_error("not a ggml weights file (wrong magic)");
    const int32_t nameLength = reader.int32();
    if (nameLength < 0 || nameLength > 256)
        throw std::runtime_error("model name length out of range");
    reader.take(static_cast<std::size_t>(nameLength));
    reader.take(3 * 4); // version
    for (int32_t expected : kArchitecture)
        if (reader.int32() != expected)
            throw std::runtime_error("unexpected model architecture (not the 16 kHz Silero network)");

    SileroWeights weights;
    std::vector<float> headBias;
    // The entries point into `weights` and `headBias`, so both must stay in place while the table
    // is in use.
    std::map<std::string, Expected> table;
    for (int i = 0; i < 4; ++i) {
        const std::string prefix = "_model.encoder." + std::to_string(i) + ".reparam_conv.";
        // ggml lists the fastest-varying dimension first, so {3, in, out] is the row-major
        // [out][in][3] of the header and the data is copied without transposing.
        table[prefix + "weight"] = {{3, kConvIn[i], kConvOut[i]}, &weights.convWeight[i]};
        table[prefix + "bias"] = {{kConvOut[i]}, &weights.convBias[i]};
    }
    table["_model.decoder.rnn.weight_ih"] = {{128, 512}, &weights.lstmWeightIh};
    table["_model.decoder.rnn.weight_hh"] = {{128, 512}, &weights.lstmWeightHh};
    table["_model.decoder.rnn.bias_ih"] = {{512}, &weights.lstmBiasIh};
    table["_model.decoder.rnn.bias_hh"] = {{512}, &weights.lstmBiasHh};
    table["_model.decoder.decoder.2.weight"] = {{128}, &weights.headWeight};
    // A single value has only extents of 1, which are dropped, so its shape is empty.
    table["_model.decoder.decoder.2.bias"] = {{}, &headBias};
    table["_model.stft.forward_basis_buffer"] = {{256, 258}, &weights.stftBasis};

    std::map<std::string, bool> seen;
    while (!reader.atEnd()) {
        const int32_t dimCount = reader.int32();
        const int32_t tensorNameLength = reader.int32();
        const int32_t type = reader.int32();
        if (dimCount < 0 || dimCount > 4)
            throw std::runtime_error("tensor with " + std::to_string(dimCount) + " dimensions");
        if (tensorNameLength <= 0 || tensorNameLength > 256)
            throw std::runtime_error("tensor name length out of range");
        std::vector<int64_t> dims;
        int64_t elements = 1;
        for (int32_t d = 0; d < dimCount; ++d) {
            const int32_t extent = reader.int32();
            if (extent <= 0 || extent > (1 << 20))
                throw std::runtime_error("tensor extent out of range");
            // Checked after each factor: the product is at most 2^24 * 2^20 here, far inside 64
            // bits.
            elements *= extent;
            if (elements > (1 << 24))
                throw std::runtime_error("tensor too large");
            if (extent != 1)
                dims.push_back(extent);
        }
        const std::string name(reader.take(static_cast<std::size_t>(tensorNameLength)),
                               static_cast<std::size_t>(tensorNameLength));
        auto found = table.find(name);
        if (found == table.end())
            throw std::runtime_error("unexpected tensor " + name);
        if (seen[name])
            throw std::runtime_error("tensor " + name + " appears twice");
        seen[name] = true;
        if (dims != found->second.dims)
            throw std::runtime_error("tensor " + name + " has an unexpected shape");
        if (type != kFloat32 && type != kFloat16)
            throw std::runtime_error("tensor " + name + " has an unsupported type");

        const std::size_t count = static_cast<std::size_t>(elements);
        const char* data = reader.take(count * (type == kFloat32 ? 4 : 2));
        std::vector<float>& target = *found->second.target;
        target.resize(count);
        for (std::size_t k = 0; k < count; ++k) {
            if (type == kFloat32) {
                std::memcpy(&target[k], data + 4 * k, 4);
            } else {
                uint16_t half;
                std::memcpy(&half, data + 2 * k, 2);
                target[k] = halfToFloat(half);
            }
            if (!std::isfinite(target[k]))
                throw std::runtime_error("tensor " + name + " holds a value that is not finite");
        }
    }
    // Looking up a name that was never read yields false, which is what reports it as missing.
    for (const auto& [name, expected] : table)
        if (!seen[name])
            throw std::runtime_error("tensor " + name + " is missing");
    weights.headBias = headBias.at(0);
    return weights;
}

} // namespace diarize
