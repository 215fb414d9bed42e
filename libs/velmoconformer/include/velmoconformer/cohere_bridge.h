/* Conformer speech recogniser kernels on the CPU: the encoder pass and
 * batched greedy decoding over a flat list of weight arrays.
 *
 * Plain C interface; nothing is thrown across it. Arrays are opaque,
 * immutable handles; a NULL handle is an empty array. Input handles are
 * borrowed for the length of a call; output handles are new and owned by the
 * caller, who releases them with cohere_array_free(). Every entry point may be
 * called from any thread; calls on different threads do not share state
 * except the thread count and the log callback. */
#ifndef VELMOCONFORMER_COHERE_BRIDGE_H
#define VELMOCONFORMER_COHERE_BRIDGE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct cohere_array cohere_array;

typedef enum cohere_dtype {
    COHERE_DTYPE_FLOAT32 = 0, /* activations, weights, scales and biases */
    COHERE_DTYPE_INT32 = 1,   /* lengths and token ids */
    COHERE_DTYPE_UINT32 = 2   /* packed quantised weights */
} cohere_dtype;

/* A new array holding a copy of `data` (row-major, ndim dimensions of the
 * given extents; ndim 0 is a scalar). Returns NULL on failure (negative
 * extents, ndim outside 0..8, NULL data for a non-empty array, no memory). */
cohere_array* cohere_array_new(const void* data, const int64_t* shape, int32_t ndim, cohere_dtype dtype);

/* Releases an array; NULL is ignored. */
void cohere_array_free(cohere_array* array);

/* Number of dimensions; 0 for NULL. */
int32_t cohere_array_ndim(const cohere_array* array);

/* Extent of one dimension; 0 for NULL or an axis outside 0..ndim-1. */
int64_t cohere_array_dim(const cohere_array* array, int32_t axis);

/* Number of elements; 0 for NULL. */
int64_t cohere_array_size(const cohere_array* array);

/* Element type; COHERE_DTYPE_FLOAT32 for NULL. */
cohere_dtype cohere_array_dtype(const cohere_array* array);

/* The elements, row-major; valid while the array lives. Returns NULL on
 * failure (NULL array or no elements). */
const void* cohere_array_data(const cohere_array* array);

/* Runs the encoder alone. features [B, T, F] float32, featureLengths [B]
 * int32. weights lists the subsampling (12 arrays), the relative positional
 * table, 39 arrays per conformer layer and, when hasProjection is nonzero, the
 * projection's bias and weight; weightCount must cover them, arrays after them
 * are ignored. dModel and convKernelSize are accepted for the caller's
 * convenience; the widths come from the arrays. On success stores new arrays
 * in *outEncoded ([B, T', D] float32) and *outLengths ([B] int32) and returns
 * 0. Returns -1 on failure, prints the reason through the log callback and
 * writes no output. */
int32_t cohere_encoder_forward(cohere_array** outEncoded, cohere_array** outLengths, const cohere_array* features,
                               const cohere_array* featureLengths, const cohere_array* const* weights,
                               uint64_t weightCount, int32_t nLayers, int32_t dModel, int32_t nHeads,
                               int32_t convKernelSize, int32_t hasProjection);

/* Runs the encoder, then greedy decoding of every row after the shared prompt
 * (promptCount ids, at least 1). weights continues after the encoder's arrays
 * with the decoder's: token table, positional table, embedding norm bias and
 * weight, 26 arrays per decoder layer, final norm bias and weight, classifier
 * bias and weight. quantArrays holds 3 x quantCount arrays (packed uint32
 * weight, float32 scales, float32 biases) and quantParams 2 x quantCount
 * values (group size, bits); a linear layer whose weight is listed there runs
 * as an affine quantised product (the first listing of a weight counts).
 * On success stores *outTokens ([B, maxNewTokens] int32, unused positions hold
 * eosId or tokens cut by the repetition guard) and *outTokenCounts ([B] int32,
 * the leading ids of each row that are its result) and returns 0. Returns -1
 * on failure, prints the reason through the log callback and writes no
 * output. decHidden, decInner, encDModel and encConvKernel are accepted for
 * the caller's convenience. When the environment variable COHERE_PROFILE is
 * defined at the first call in the process, each call that generates tokens
 * prints one timing line to standard error. */
int32_t cohere_generate_batch(cohere_array** outTokens, cohere_array** outTokenCounts, const cohere_array* features,
                              const cohere_array* featureLengths, const cohere_array* const* weights,
                              uint64_t weightCount, const int32_t* promptIds, int32_t promptCount, int32_t maxNewTokens,
                              int32_t eosId, int32_t encLayers, int32_t encDModel, int32_t encHeads,
                              int32_t encConvKernel, int32_t decLayers, int32_t decHidden, int32_t decInner,
                              int32_t decHeads, int32_t useSilu, int32_t hasProjection,
                              const cohere_array* const* quantArrays, const int32_t* quantParams, int32_t quantCount);

/* Threads the matrix products and loops of later calls may use (process-wide);
 * values below 1 restore the default, min(4, hardware threads). Not to be
 * changed while a call is running. */
void cohere_thread_count_set(int32_t threads);

/* The thread count now in effect. */
int32_t cohere_thread_count_get(void);

/* Where error messages go; by default they are printed to standard error.
 * NULL restores the default. Not to be changed while a call is running. */
typedef void (*cohere_log_callback)(const char* message, void* user_data);
void cohere_log_set_callback(cohere_log_callback callback, void* user_data);

#ifdef __cplusplus
}
#endif

#endif /* VELMOCONFORMER_COHERE_BRIDGE_H */
