/*
 * Fills one table of resampler function pointers on the first get(); the function-local static
 * makes concurrent first callers wait for that single load.
 */
#include "audio/SoxrLibrary.h"

#include "util/RequiredLibrary.h"

namespace velm {

const SoxrLibrary& SoxrLibrary::get()
{
    static const SoxrLibrary library = [] {
        const RequiredLibrary from(VELM_SOXR_LIBRARY);
        SoxrLibrary loaded;
#define VELM_SOXR_RESOLVE(name) VELM_REQUIRED_FUNCTION(loaded, from, name)
        VELM_SOXR_FUNCTIONS(VELM_SOXR_RESOLVE)
#undef VELM_SOXR_RESOLVE
        return loaded;
    }();
    return library;
}

} // namespace velm
