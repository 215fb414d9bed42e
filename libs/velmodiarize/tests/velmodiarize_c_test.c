/* Proves that the public header compiles as C and that the entry points link. */
#include "velmodiarize/velmodiarize.h"

#include <stdio.h>

/* Counts messages through user_data, which must point to an int that lives as long as the callback
   is registered. */
static void on_log(diar_log_level level, const char* message, void* user_data)
{
    (void)level;
    (void)message;
    *(int*)user_data += 1;
}

int main(void)
{
    int logged = 0;
    /* Both outputs start at 1, so finding 0 below proves that the failing calls wrote them. */
    uint32_t count = 1;
    int32_t samples = 1;
    diar_timestamp_t* timestamps;
    diar_handle* handle;

    diar_log_set_callback(on_log, &logged);
    handle = diar_create_context(NULL);
    timestamps = getVoiceActivitySegments(handle, NULL, 0, &count);
    if (handle || timestamps || count != 0 || readWavFile2(NULL, &samples) || samples != 0 ||
        diar_write_wav_simple(NULL, NULL, 0) || diar_append_to_wav_simple(NULL, NULL, 0) ||
        diar_get_wav_duration(NULL) != 0.0f) {
        fprintf(stderr, "failures did not give empty results\n");
        return 1;
    }
    /* Null goes to each release function; getting past them without a crash is the check. */
    diar_release_context(NULL);
    diar_free_context(NULL);
    diar_free_timestamps(NULL);
    diar_free_samples(NULL);
    /* Detached before main returns, because logged lives in this stack frame. */
    diar_log_set_callback(NULL, NULL);
    return 0;
}
