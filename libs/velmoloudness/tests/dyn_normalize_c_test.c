/* Proves that the public header compiles as C and that the entry points link. */
#include "velmoloudness/dyn_normalize.h"

#include <stdio.h>
#include <stdlib.h>

static int logged = 0;

static void on_log(const char* message, void* user_data)
{
    (void)message;
    *(int*)user_data += 1;
}

int main(void)
{
    float samples[16000];
    float* out;
    size_t i;
    DynNormSettings settings = dyn_norm_default_settings();

    /* One second of a 400 Hz square wave: 40 samples a period, 20 at each sign. */
    for (i = 0; i < 16000; ++i)
        samples[i] = (float)((i % 40) < 20 ? 0.05 : -0.05);
    dyn_norm_set_log_callback(on_log, &logged);
    /* The call runs before `logged` is read, so the failure must already have produced exactly one
       message. */
    if (dyn_normalize_mono(NULL, 10, -11.0, -0.5, 16000.0) != NULL || logged != 1) {
        fprintf(stderr, "a NULL input must fail and be logged\n");
        return 1;
    }
    out = dyn_normalize_mono(samples, 16000, -11.0, -0.5, 16000.0);
    if (out == NULL) {
        fprintf(stderr, "normalisation failed\n");
        return 1;
    }
    /* The returned buffer belongs to the caller and is released with the C library's free. */
    free(out);
    dyn_norm_set_log_callback(NULL, NULL);
    /* The exit status is 0 only when both values hold. */
    return settings.windowSeconds == 0.3 && true_peak_bound() > 1.0 ? 0 : 1;
}
