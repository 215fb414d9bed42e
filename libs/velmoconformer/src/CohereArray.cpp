/*
 * Builds, checks and describes the arrays that cross the C interface. The elements sit in one of
 * three typed vectors, and the dtype says which, so code that reads them switches on that field
 * first. Kernels use the throwing checks, whose messages are put together by describe(), while
 * cohere_array_new answers bad input with null. Arrays from either path are released by
 * cohere_array_free, called directly or through ArrayPtr's deleter.
 */
#include "CohereArray.h"

#include <cstring>
#include <new>

namespace velmoconformer {

namespace {

const char* dtypeName(cohere_dtype dtype)
{
    switch (dtype) {
    case COHERE_DTYPE_FLOAT32: return "float32";
    case COHERE_DTYPE_INT32: return "int32";
    case COHERE_DTYPE_UINT32: return "uint32";
    }
    return "unknown";
}

} // namespace

// The number of values is not compared with the shape's product, so the caller must pass sizes
// that agree.
ArrayPtr makeFloatArray(std::vector<int64_t> shape, std::vector<float> values)
{
    ArrayPtr array(new cohere_array);
    array->dtype = COHERE_DTYPE_FLOAT32;
    array->shape = std::move(shape);
    array->floats = std::move(values);
    return array;
}

ArrayPtr makeIntArray(std::vector<int64_t> shape, std::vector<int32_t> values)
{
    ArrayPtr array(new cohere_array);
    array->dtype = COHERE_DTYPE_INT32;
    array->shape = std::move(shape);
    array->ints = std::move(values);
    return array;
}

const cohere_array& requireArray(const cohere_array* array)
{
    if (!array)
        throw BridgeError("expected a non-empty cohere_array");
    return *array;
}

int64_t dimOf(const cohere_array& array, int axis)
{
    const int rank = static_cast<int>(array.shape.size());
    // A negative axis counts from the end: with rank 3, -1 becomes 2, while -4 becomes -1 and
    // still fails below.
    if (axis < 0)
        axis += rank;
    if (axis < 0 || axis >= rank)
        throw BridgeError("axis " + std::to_string(axis) + " is beyond the rank of " + describe(array));
    return array.shape[static_cast<size_t>(axis)];
}

void expectShape(const cohere_array& array, cohere_dtype dtype, std::initializer_list<int64_t> dims,
                 const std::string& what)
{
    // Ranks are compared before the loop, so shape[axis] is not read past its end.
    bool fits = array.dtype == dtype && array.shape.size() == dims.size();
    size_t axis = 0;
    for (int64_t dim : dims) {
        if (!fits)
            break;
        fits = dim < 0 || array.shape[axis] == dim;
        ++axis;
    }
    if (fits)
        return;
    // A length above 1 means an extent already follows the bracket; {-1, 80} becomes "[*, 80".
    std::string wanted = "[";
    for (int64_t dim : dims)
        wanted += (wanted.size() > 1 ? ", " : "") + (dim < 0 ? std::string("*") : std::to_string(dim));
    throw BridgeError(what + ": expected " + dtypeName(dtype) + " " + wanted + "], got " + describe(array));
}

std::string describe(const cohere_array& array)
{
    std::string text = std::string(dtypeName(array.dtype)) + " [";
    for (size_t i = 0; i < array.shape.size(); ++i)
        text += (i ? ", " : "") + std::to_string(array.shape[i]);
    return text + "]";
}

} // namespace velmoconformer

using namespace velmoconformer;

extern "C" {

cohere_array* cohere_array_new(const void* data, const int64_t* shape, int32_t ndim, cohere_dtype dtype)
{
    if (ndim < 0 || ndim > 8 || (ndim > 0 && !shape))
        return nullptr;
    if (dtype != COHERE_DTYPE_FLOAT32 && dtype != COHERE_DTYPE_INT32 && dtype != COHERE_DTYPE_UINT32)
        return nullptr;
    int64_t count = 1;
    for (int32_t i = 0; i < ndim; ++i) {
        // Dividing before multiplying caps the product at 2^40 elements without overflow. After an
        // extent of 0 the count stays 0 and later non-negative extents pass.
        if (shape[i] < 0 || (shape[i] > 0 && count > (int64_t{1} << 40) / shape[i]))
            return nullptr;
        count *= shape[i];
    }
    if (count > 0 && !data)
        return nullptr;
    auto* array = new (std::nothrow) cohere_array;
    if (!array)
        return nullptr;
    try {
        array->dtype = dtype;
        array->shape.assign(shape, shape + ndim);
        const size_t n = static_cast<size_t>(count);
        switch (dtype) {
        case COHERE_DTYPE_FLOAT32: array->floats.resize(n); break;
        case COHERE_DTYPE_INT32: array->ints.resize(n); break;
        case COHERE_DTYPE_UINT32: array->words.resize(n); break;
        }
        // All three element types are 4 bytes wide. For an empty array cohere_array_data returns
        // null, so the copy is skipped.
        if (n > 0)
            std::memcpy(const_cast<void*>(cohere_array_data(array)), data, n * 4);
    } catch (const std::bad_alloc&) {
        // The half-built array is released here, and the caller gets null instead of an exception
        // crossing the C boundary.
        delete array;
        return nullptr;
    }
    return array;
}

void cohere_array_free(cohere_array* array)
{
    delete array;
}

int32_t cohere_array_ndim(const cohere_array* array)
{
    return array ? static_cast<int32_t>(array->shape.size()) : 0;
}

int64_t cohere_array_dim(const cohere_array* array, int32_t axis)
{
    if (!array || axis < 0 || static_cast<size_t>(axis) >= array->shape.size())
        return 0;
    return array->shape[static_cast<size_t>(axis)];
}

int64_t cohere_array_size(const cohere_array* array)
{
    if (!array)
        return 0;
    // Starting from 1 makes a rank-0 array count as a single element, matching the allocation in
    // cohere_array_new.
    int64_t count = 1;
    for (int64_t dim : array->shape)
        count *= dim;
    return count;
}

cohere_dtype cohere_array_dtype(const cohere_array* array)
{
    return array ? array->dtype : COHERE_DTYPE_FLOAT32;
}

const void* cohere_array_data(const cohere_array* array)
{
    if (!array || cohere_array_size(array) == 0)
        return nullptr;
    switch (array->dtype) {
    case COHERE_DTYPE_FLOAT32: return array->floats.data();
    case COHERE_DTYPE_INT32: return array->ints.data();
    case COHERE_DTYPE_UINT32: return array->words.data();
    }
    return nullptr;
}

} // extern "C"
