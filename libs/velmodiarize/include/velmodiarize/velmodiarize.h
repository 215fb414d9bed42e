/* Native diarization library: voice activity in 16 kHz audio, WAV files, and
 * the speaker clustering a context holds ready.
 *
 * Plain C interface; nothing is thrown across it. Every failure gives a null,
 * false or zero result and one line of text: "Velmodiarize error: <message>"
 * on standard error for context creation, voice-activity queries, readWavFile2
 * and diar_write_wav_simple; a plain line on standard output for the append and
 * duration functions and the WAV reader's own lines. Everything that is not a
 * failure goes to the log callback. Arrays returned here belong to the caller,
 * who gives them back to their free function. */
#ifndef VELMODIARIZE_VELMODIARIZE_H
#define VELMODIARIZE_VELMODIARIZE_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* File name of the Silero voice-activity weights (ggml layout) looked up when
 * "VAD_MODEL_PATH" names a folder rather than the file itself. */
#define DIAR_VAD_WEIGHTS_FILE_NAME "ggml-silero-v6.2.0.bin"

/* Opaque handle of one context. */
typedef struct diar_handle diar_handle;

/* One speech segment: sample positions at 16 kHz from the start of the queried
 * buffer (end exclusive); not seconds. */
typedef struct diar_timestamp_t {
    float start_time;
    float end_time;
} diar_timestamp_t;

typedef enum diar_log_level { DIAR_LOG_DEBUG = 0, DIAR_LOG_INFO = 1, DIAR_LOG_WARNING = 2 } diar_log_level;

/* Receives every message that is not an error. */
typedef void (*diar_log_callback)(diar_log_level level, const char* message, void* user_data);

/* Sets the log callback for the whole process; NULL drops those messages (the
 * default). Any thread; the callback may be called from any thread. */
void diar_log_set_callback(diar_log_callback callback, void* user_data);

/* Writes "Velmodiarize error: " and the message ("Unknown error" for NULL) as
 * one line on standard error. */
void diar_log_error(const char* message);

/* Creates a context from a configuration: the path of a JSON file or the JSON
 * text itself. Returns NULL on failure. */
diar_handle* diar_create_context(const char* config);

/* Releases the context's models; the handle must still be freed. NULL is
 * accepted. Any thread; waits for a window in progress. */
void diar_release_context(diar_handle* handle);

/* Destroys the context and the handle. NULL is accepted. */
void diar_free_context(diar_handle* handle);

/* Speech segments of count samples (16 kHz mono). Stores the number of
 * segments in *out_count; a query without speech gives a non-NULL array of
 * zero segments. One query at a time per context. Returns NULL on failure
 * (with *out_count 0). */
diar_timestamp_t* getVoiceActivitySegments(diar_handle* handle, const float* samples, int32_t count,
                                           uint32_t* out_count);

/* Speech probability of each window of a stream that goes on from the
 * previous call on this context (the network's state and context samples
 * carry over), for audio that arrives piece by piece and should be read once.
 * count must be a whole number of windows (the configured window size); a
 * nonzero restart begins a new stream first. Writes count / window values to
 * out. The stream is apart from the queries above and never changes them. One
 * call at a time per context. Returns false on failure, after which the next
 * call must restart. */
bool diar_vad_stream_probabilities(diar_handle* handle, const float* samples, int32_t count, int restart, float* out);

/* Speech segments from count window probabilities by the context's thresholds
 * and durations, as getVoiceActivitySegments finds them from its own;
 * sample_count is the length of the audio they cover (at least count
 * windows), where a segment still open ends. Positions from the first
 * window's start. Returns NULL on failure (with *out_count 0); free the array
 * with diar_free_timestamps. */
diar_timestamp_t* diar_vad_segments_of_probabilities(diar_handle* handle, const float* probabilities, int32_t count,
                                                     int32_t sample_count, uint32_t* out_count);

/* Frees an array from getVoiceActivitySegments; NULL is accepted. */
void diar_free_timestamps(diar_timestamp_t* timestamps);

/* All samples of a WAV file as floats, channels interleaved, at the file's own
 * rate. Stores the count in *out_count. Returns NULL on failure or when the
 * file holds no samples (with *out_count 0). */
float* readWavFile2(const char* path, int32_t* out_count);

/* Frees an array from readWavFile2; NULL is accepted. */
void diar_free_samples(float* samples);

/* Writes a new 16 kHz mono 16-bit WAV file, replacing any file at the path.
 * Returns false on failure, including a write that fell short. */
bool diar_write_wav_simple(const char* path, const float* samples, int32_t count);

/* Appends to a WAV file this library wrote (16 kHz, mono, 16-bit, 44-byte
 * header), or creates it when there is none. A file in any other layout is
 * refused and left untouched. Returns false on failure. */
bool diar_append_to_wav_simple(const char* path, const float* samples, int32_t count);

/* Duration in seconds (frames / rate); 0 on any failure. */
float diar_get_wav_duration(const char* path);

#ifdef __cplusplus
}
#endif

#endif
