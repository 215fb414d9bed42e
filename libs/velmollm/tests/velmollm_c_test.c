/* Compiled as C: the public header must be plain C. Checks the paths that
 * need no model. */
#include "velmollm/velmollm.h"

#include <stdio.h>
#include <string.h>

/* Holds the code of the latest error callback. It is not reset between checks, so consecutive
   checks expect different codes to show that the callback ran again. */
static int g_code;

static void on_error(velmollm_error_t code, const char* message, void* user_data)
{
    (void)message;
    (void)user_data;
    g_code = (int)code;
}

int main(void)
{
    velmollm_config_t config = velmollm_config_default();
    velmollm_generation_result_t result;
    int32_t count = 0;
    /* Must come before the calls below that fail on purpose and leave a message. */
    if (strcmp(velmollm_get_last_error(), "") != 0) {
        fprintf(stderr, "last error not empty at start\n");
        return 1;
    }
    if (config.n_ctx != 4096 || config.model_path != NULL) {
        fprintf(stderr, "unexpected defaults\n");
        return 1;
    }
    if (velmollm_create(NULL, on_error, NULL) != NULL || velmollm_create(&config, on_error, NULL) != NULL) {
        fprintf(stderr, "create without a model path\n");
        return 1;
    }
    /* With a path set, the missing init is the reason left for create to fail. */
    config.model_path = "/nonexistent/model.gguf";
    /* Create is evaluated first, so the code and message compared after it belong to this call. */
    if (velmollm_create(&config, on_error, NULL) != NULL || g_code != VELMOLLM_ERROR_INTERNAL ||
        strcmp(velmollm_get_last_error(), "Library not initialized, call init() first") != 0) {
        fprintf(stderr, "create before init\n");
        return 1;
    }
    if (!velmollm_init() || !velmollm_init()) {
        fprintf(stderr, "init\n");
        return 1;
    }
    /* The same config now gets past the init check and fails on loading the file instead. */
    if (velmollm_create(&config, on_error, NULL) != NULL || g_code != VELMOLLM_ERROR_MODEL_LOAD_FAILED) {
        fprintf(stderr, "missing model\n");
        return 1;
    }
    if (velmollm_is_ready(NULL) || velmollm_cancel_generation(NULL) || velmollm_count_tokens(NULL, "a", &count) ||
        velmollm_generate_async(NULL, "a", NULL, NULL, NULL, NULL) ||
        velmollm_generate_from_messages(NULL, NULL, 0, NULL, NULL, NULL, &result)) {
        fprintf(stderr, "null handle accepted\n");
        return 1;
    }
    velmollm_free(NULL);
    /* Shutting down twice must be harmless, just as the second init above must succeed. */
    velmollm_shutdown();
    velmollm_shutdown();
    return 0;
}
