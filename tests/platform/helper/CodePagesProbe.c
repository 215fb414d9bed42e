/* A library loaded by the code pages test: code to run, data it writes and
 * a table of pointers the loader relocates. */

static int calls;

static const char* const kNames[] = {"alpha", "beta", "gamma"};

int code_pages_probe_call(void)
{
    return ++calls;
}

const char* code_pages_probe_name(int index)
{
    return kNames[index % 3];
}
