/* Local language-model runner: loads one GGUF model and generates text from a
 * prompt or from chat messages, streaming every piece. Plain C interface;
 * nothing is thrown across it. Failures return false or NULL; the text of the
 * last failure is read with velmollm_get_last_error(). */
#ifndef VELMOLLM_VELMOLLM_H
#define VELMOLLM_VELMOLLM_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Error codes reported through the error callback and carried by failures. */
typedef enum velmollm_error_t {
    VELMOLLM_OK = 0,
    VELMOLLM_ERROR_MODEL_LOAD_FAILED = 1,
    VELMOLLM_ERROR_CONTEXT_CREATION_FAILED = 2,
    VELMOLLM_ERROR_SAMPLER_INIT_FAILED = 3,
    VELMOLLM_ERROR_THREADPOOL_CREATION_FAILED = 4,
    VELMOLLM_ERROR_INVALID_PARAMETERS = 5,
    VELMOLLM_ERROR_TOKENIZATION_FAILED = 6,
    VELMOLLM_ERROR_DECODE_FAILED = 7,
    VELMOLLM_ERROR_CONTEXT_OVERFLOW = 8,
    VELMOLLM_ERROR_MEMORY_ALLOCATION_FAILED = 9,
    VELMOLLM_ERROR_CHAT_TEMPLATE_FAILED = 10,
    VELMOLLM_ERROR_INTERNAL = 11
} velmollm_error_t;

/* Why a generation ended. */
typedef enum velmollm_stop_reason_t {
    VELMOLLM_STOP_NONE = 0,
    VELMOLLM_STOP_EOG_TOKEN = 1,
    VELMOLLM_STOP_STOP_STRING = 2,
    VELMOLLM_STOP_MAX_TOKENS = 3,
    VELMOLLM_STOP_CONTEXT_FULL = 4,
    VELMOLLM_STOP_TOKEN_LIMIT = 5,
    VELMOLLM_STOP_ERROR = 6,
    VELMOLLM_STOP_CANCELLED = 7
} velmollm_stop_reason_t;

/* Configuration of one runner; start from velmollm_config_default(). The caller
 * owns every string and array; velmollm_create() copies what it keeps. */
typedef struct velmollm_config_t {
    const char* model_path; /* GGUF model file; required */
    const char* prompt;     /* used when a generation is given no text; NULL is empty */
    int32_t n_ctx;          /* context window in tokens */
    int32_t n_predict;      /* tokens to predict; negative sets no count */
    float temperature;      /* 0 picks the most likely token */
    int32_t top_k;
    float top_p;
    float min_p;
    float typ_p;
    int32_t penalty_last_n;
    float penalty_repeat;
    float penalty_present;
    float penalty_freq;
    int32_t seed; /* -1 picks one */
    bool special; /* special tokens rendered as text */
    int32_t cpu_threads;
    int32_t n_gpu_layers;
    const char* chat_template_file; /* NULL for none */
    const char* const* antiprompts; /* stop strings; NULL entries are skipped */
    int32_t antiprompts_count;
    int32_t max_token_limit;      /* prompt plus generated tokens of one generation */
    bool pld_enabled;             /* prompt-lookup speculative decoding */
    int32_t pld_k_generate_ahead; /* tokens drafted ahead per lookup */
    int32_t pld_n_pattern_size;   /* length of the pattern looked up; at least 1 */
} velmollm_config_t;

/* One chat message; NULL strings are empty. */
typedef struct velmollm_message_t {
    const char* role;
    const char* content;
} velmollm_message_t;

/* Outcome of velmollm_generate_from_messages(). `text` belongs to the handle and
 * stays valid until the next generation on it starts or the handle is freed. */
typedef struct velmollm_generation_result_t {
    const char* text;
    int32_t stop_reason; /* a velmollm_stop_reason_t */
    int32_t tokens_generated;
} velmollm_generation_result_t;

typedef struct velmollm_handle velmollm_handle_t;

/* One piece of text; is_prompt is true for echoes of prompt tokens, which are
 * not part of the output. Called on the generation's worker thread. */
typedef void (*velmollm_token_callback)(const char* piece, bool is_prompt, void* user_data);
/* The final text of an asynchronous generation, on its worker thread. */
typedef void (*velmollm_complete_callback)(const char* text, void* user_data);
/* A failure: while loading (on the thread of velmollm_create) or of an
 * asynchronous generation (on its worker thread). */
typedef void (*velmollm_error_callback)(velmollm_error_t code, const char* message, void* user_data);

/* Starts the library once per process. Returns false on failure. */
bool velmollm_init(void);
/* Releases what velmollm_init() set up; a no-op when not started. */
void velmollm_shutdown(void);
/* The default configuration. */
velmollm_config_t velmollm_config_default(void);

/* Loads the model on the calling thread. Out-of-range numbers are clamped and
 * left as the last error. Returns NULL on failure (reported to error_callback,
 * which may be NULL). */
velmollm_handle_t* velmollm_create(const velmollm_config_t* config, velmollm_error_callback error_callback,
                                   void* user_data);
/* Cancels a running generation, waits for it to end, then frees the handle.
 * NULL is ignored. Must not be called from one of the handle's callbacks. */
void velmollm_free(velmollm_handle_t* handle);
/* True when a model is loaded and usable. */
bool velmollm_is_ready(const velmollm_handle_t* handle);

/* Counts the tokens of a text; waits while a generation runs on the handle.
 * Returns false on failure. */
bool velmollm_count_tokens(velmollm_handle_t* handle, const char* text, int32_t* count);
/* Starts one generation on a worker thread and returns at once. Returns false
 * when it was not started (a generation is running, or bad arguments). A failed
 * generation goes to the error callback given to velmollm_create(), never to
 * on_complete; a cancelled one calls neither. */
bool velmollm_generate_async(velmollm_handle_t* handle, const char* prompt, velmollm_token_callback on_token,
                             void* token_user_data, velmollm_complete_callback on_complete, void* complete_user_data);
/* Runs one generation for chat messages and blocks until it ends. `draft` (NULL
 * for none) is a likely answer used for prompt-lookup decoding. Returns false
 * when it could not run or failed (see velmollm_get_last_error()); a cancelled
 * run returns true with stop reason VELMOLLM_STOP_CANCELLED. */
bool velmollm_generate_from_messages(velmollm_handle_t* handle, const velmollm_message_t* messages, int32_t count,
                                     const char* draft, velmollm_token_callback on_token, void* token_user_data,
                                     velmollm_generation_result_t* result);
/* Asks the running generation to stop; does not wait. Returns false when none runs. */
bool velmollm_cancel_generation(velmollm_handle_t* handle);
/* The last error of the library, or an empty text. The pointer stays valid
 * until the same thread calls again. */
const char* velmollm_get_last_error(void);

#ifdef __cplusplus
}
#endif

#endif /* VELMOLLM_VELMOLLM_H */
