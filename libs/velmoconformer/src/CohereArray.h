// The array behind the C handle, and the checks every kernel uses before it
// reads one: a wrong shape or type fails with a message instead of reading
// out of bounds.
#pragma once

#include "velmoconformer/cohere_bridge.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct cohere_array {
    cohere_dtype dtype = COHERE_DTYPE_FLOAT32;
    std::vector<int64_t> shape;
    std::vector<float> floats;
    std::vector<int32_t> ints;
    std::vector<uint32_t> words;
};

namespace velmoconformer {

/// A failure that ends a bridge call; its text is what the caller is told.
class BridgeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ArrayDeleter {
    void operator()(cohere_array* array) const { cohere_array_free(array); }
};
using ArrayPtr = std::unique_ptr<cohere_array, ArrayDeleter>;

ArrayPtr makeFloatArray(std::vector<int64_t> shape, std::vector<float> values);
ArrayPtr makeIntArray(std::vector<int64_t> shape, std::vector<int32_t> values);

/// Fails with "expected a non-empty cohere_array" for NULL.
const cohere_array& requireArray(const cohere_array* array);

/// The extent of one axis; fails when the axis is beyond the array's rank.
int64_t dimOf(const cohere_array& array, int axis);

/// Checks type and shape; -1 in `dims` accepts any extent. `what` names the
/// array in the error text.
void expectShape(const cohere_array& array, cohere_dtype dtype, std::initializer_list<int64_t> dims,
                 const std::string& what);

std::string describe(const cohere_array& array);

} // namespace velmoconformer
