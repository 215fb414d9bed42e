/* Acoustic echo canceller: removes from a capture signal (the microphone)
 * what a render signal (the loudspeaker feed) contributed to it.
 *
 * Mono 32-bit float samples, full scale +-1, processed in 10 ms frames with
 * a fixed latency (echo_canceller_latency). Null handles are accepted
 * everywhere and do nothing. One handle is used by one caller at a time; separate handles are
 * independent. Nothing is printed and nothing is thrown across this boundary. */
#ifndef VELMOECHO_ECHO_CANCELLER_H
#define VELMOECHO_ECHO_CANCELLER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct EchoCancellerHandle EchoCancellerHandle;

/* sample_rate: 8000, 16000, 32000 or 48000 Hz. delay_hint_ms: how far the
 * echo may lag the render signal; 0 or less keeps the default coverage.
 * Returns NULL on failure (unsupported rate, or no processing instance). */
EchoCancellerHandle* echo_canceller_create(int32_t sample_rate, int32_t delay_hint_ms);

/* Samples per 10 ms frame (sample rate / 100); 0 for a NULL handle. */
uint32_t echo_canceller_frame_size(const EchoCancellerHandle* handle);

/* Consumes exactly count samples of render and capture and writes exactly
 * count cleaned capture samples, delayed by echo_canceller_latency, to output. Samples
 * that are not finite are taken as 0. Writes nothing for a NULL handle. */
void echo_canceller_process(EchoCancellerHandle* handle, const float* render, const float* capture, float* output,
                            uint32_t count);

/* How far, in ms, the canceller found the echo lagging the render signal (the
 * delay hint included); -1 while it has no estimate, when the engine cannot
 * tell, or for a NULL handle. */
int32_t echo_canceller_delay_estimate_ms(EchoCancellerHandle* handle);

/* How many samples the output lags the capture input: one frame, and what
 * the engine itself holds back; 0 for a NULL handle. */
uint32_t echo_canceller_latency(const EchoCancellerHandle* handle);

/* Drops buffered audio and restarts the adaptive processing. */
void echo_canceller_reset(EchoCancellerHandle* handle);

/* Releases the handle and everything it holds. */
void echo_canceller_free(EchoCancellerHandle* handle);

/* The functions above as one table, for a program that reaches this library
 * inside a module it loads at run time rather than linking it. */
typedef struct EchoCancellerFunctions {
    EchoCancellerHandle* (*create)(int32_t sample_rate, int32_t delay_hint_ms);
    uint32_t (*frame_size)(const EchoCancellerHandle* handle);
    void (*process)(EchoCancellerHandle* handle, const float* render, const float* capture, float* output,
                    uint32_t count);
    int32_t (*delay_estimate_ms)(EchoCancellerHandle* handle);
    uint32_t (*latency)(const EchoCancellerHandle* handle);
    void (*reset)(EchoCancellerHandle* handle);
    void (*free)(EchoCancellerHandle* handle);
} EchoCancellerFunctions;

/* This library's own table; never NULL. */
const EchoCancellerFunctions* echo_canceller_functions(void);

#ifdef __cplusplus
}
#endif

#endif
