/* Proves that the public header compiles as C and that the entry points link. */
#include "velmoconformer/cohere_bridge.h"

#include <stdio.h>

static int logged = 0;

/* user_data is the pointer given to cohere_log_set_callback, here the counter that main compares
   with 1. */
static void on_log(const char* message, void* user_data)
{
    (void)message;
    *(int*)user_data += 1;
}

int main(void)
{
    const float values[6] = {1, 2, 3, 4, 5, 6};
    const int64_t shape[3] = {1, 2, 3};
    const int32_t length = 2;
    const int64_t one = 1;
    /* One batch of two frames with three features; the length of 2 matches the frame dimension, so
       the forward call further down gets consistent inputs. */
    cohere_array* features = cohere_array_new(values, shape, 3, COHERE_DTYPE_FLOAT32);
    cohere_array* lengths = cohere_array_new(&length, &one, 1, COHERE_DTYPE_INT32);
    cohere_array* encoded = NULL;
    cohere_array* encodedLengths = NULL;
    const cohere_array* weights[1] = {NULL};
    int32_t result;

    /* Element 5 is the last of 1 x 2 x 3 = 6 values, so reading 6 there checks the far end of the
       buffer. */
    if (!features || !lengths || cohere_array_ndim(features) != 3 || cohere_array_dim(features, 2) != 3 ||
        cohere_array_size(features) != 6 || ((const float*)cohere_array_data(features))[5] != 6.0f) {
        fprintf(stderr, "arrays do not hold what they were given\n");
        return 1;
    }
    if (cohere_array_new(values, shape, -1, COHERE_DTYPE_FLOAT32) != NULL) {
        fprintf(stderr, "a negative rank must fail\n");
        return 1;
    }
    cohere_log_set_callback(on_log, &logged);
    result = cohere_encoder_forward(&encoded, &encodedLengths, features, lengths, weights, 1, 1, 16, 2, 3, 0);
    /* Unregistered before the checks, so the count covers the forward call and nothing after it. */
    cohere_log_set_callback(NULL, NULL);
    if (result != -1 || logged != 1 || encoded != NULL) {
        fprintf(stderr, "a short weight list must fail and be logged\n");
        return 1;
    }
    cohere_thread_count_set(2);
    if (cohere_thread_count_get() != 2)
        return 1;
    cohere_thread_count_set(0);
    cohere_array_free(features);
    cohere_array_free(lengths);
    return 0;
}
