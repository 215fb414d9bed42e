#include "util/Cld2Library.h"

#include "util/RequiredLibrary.h"

namespace velm {

const Cld2Library& Cld2Library::get()
{
    static const Cld2Library library = [] {
        const RequiredLibrary from(VELM_CLD2_LIBRARY);
        Cld2Library loaded;
        // C++ functions: found by their mangled names, which the library's
        // ABI (its soname) fixes; the types come from its header.
        loaded.ExtDetectLanguageSummaryCheckUTF8 = from.resolve<decltype(loaded.ExtDetectLanguageSummaryCheckUTF8)>(
            "_ZN4CLD233ExtDetectLanguageSummaryCheckUTF8EPKcibPKNS_8CLDHintsEiPNS_8LanguageEPiPdPSt6vectorINS_"
            "11ResultChunkESaISA_EES7_PbS7_");
        loaded.LanguageCode = from.resolve<decltype(loaded.LanguageCode)>("_ZN4CLD212LanguageCodeENS_8LanguageE");
        return loaded;
    }();
    return library;
}

} // namespace velm
