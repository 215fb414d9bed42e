/* Loudness normalisation of voice recordings: a voice-processing chain,
 * block loudness with a smoothed gain towards a target, and a true-peak
 * ceiling. Plain C interface; nothing is thrown across it. Every entry point
 * may be called from any thread, also concurrently. */
#ifndef VELMOLOUDNESS_DYN_NORMALIZE_H
#define VELMOLOUDNESS_DYN_NORMALIZE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Settings of one normalisation; see dyn_norm_default_settings(). */
typedef struct DynNormSettings {
    double targetDb;        /* target block loudness */
    double ceilingDb;       /* true-peak ceiling, dB relative to full scale */
    double windowSeconds;   /* loudness block length */
    double hopSeconds;      /* distance between block starts */
    double maxGainDb;       /* largest gain a block may get */
    double minGainDb;       /* smallest gain (largest cut) a block may get */
    double fallCoefficient; /* smoothing step when the wanted gain is below the smoothed gain */
    double riseCoefficient; /* smoothing step otherwise */
    double gateDb;          /* blocks quieter than this keep the previous gain */
} DynNormSettings;

/* The fixed constants; targetDb and ceilingDb are 0 and are passed separately. */
DynNormSettings dyn_norm_default_settings(void);

/* Normalises `count` mono samples. Returns a newly allocated block of `count`
 * floats that the caller releases with free(). Returns NULL on failure (NULL
 * samples, count 0, a sample rate that is not positive and finite, or an
 * allocation failure); the reason goes to the log callback. */
float* dyn_normalize_mono(const float* samples, size_t count, double targetDb, double ceilingDb,
                          double sampleRate);

/* Normalises `channelCount` channels of `frameCount` frames each; every output
 * sample is written. With 0 channels or 0 frames, or on failure (reported to
 * the log callback), the outputs are left untouched. */
void dyn_normalize_channels(const float* const* inputs, float* const* outputs, size_t channelCount,
                            size_t frameCount, const DynNormSettings* settings, double targetDb,
                            double ceilingDb, double sampleRate);

/* The 4x oversampled peak estimate of one channel; 0 when frameCount <= 2. */
double estimate_true_peak(const double* samples, size_t frameCount);

/* The factor by which the oversampling filter can at most raise a peak. */
double true_peak_bound(void);

/* Where error messages go; by default they are printed to standard error.
 * NULL restores the default. Not to be changed while a call is running. */
typedef void (*dyn_norm_log_callback)(const char* message, void* user_data);
void dyn_norm_set_log_callback(dyn_norm_log_callback callback, void* user_data);

#ifdef __cplusplus
}
#endif

#endif /* VELMOLOUDNESS_DYN_NORMALIZE_H */
