/* Proves that the public header compiles as C and that the entry points link. */
#include "velmoecho/echo_canceller.h"

#include <stdio.h>

int main(void)
{
    float render[160];
    float capture[160];
    float output[160];
    int i;
    EchoCancellerHandle* handle;

    if (echo_canceller_create(44100, 0) != NULL) {
        fprintf(stderr, "44100 Hz must give no canceller\n");
        return 1;
    }
    handle = echo_canceller_create(16000, 0);
    if (handle == NULL || echo_canceller_frame_size(handle) != 160) {
        fprintf(stderr, "16000 Hz must give a canceller with 160-sample frames\n");
        return 1;
    }
    /* A square wave with a period of 32 samples, with the capture at half its level like a plain
       echo. The output starts at 1 so that the zeros checked below must have been written by the
       call. */
    for (i = 0; i < 160; ++i) {
        render[i] = (float)((i % 32) < 16 ? 0.2 : -0.2);
        capture[i] = render[i] * 0.5f;
        output[i] = 1.0f;
    }
    /* Exactly one frame goes in, so everything that comes out is the leading frame of silence. */
    echo_canceller_process(handle, render, capture, output, 160);
    for (i = 0; i < 160; ++i) {
        if (output[i] != 0.0f) {
            fprintf(stderr, "the first frame out must be silence\n");
            return 1;
        }
    }
    (void)echo_canceller_delay_estimate_ms(handle);
    (void)echo_canceller_latency(handle);
    echo_canceller_reset(handle);
    echo_canceller_free(handle);
    /* Freeing NULL must be harmless, as with free(). */
    echo_canceller_free(NULL);
    return 0;
}
