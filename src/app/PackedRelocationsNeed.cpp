// The loader applies packed relative relocations only to a program that
// names its GLIBC_ABI_DT_RELR version, and refuses to start one that packs
// them without naming it. lld 14 packs them but does not name the version:
// this one reference to the version's symbol does.
extern "C" char GLIBC_ABI_DT_RELR __attribute__((weak));

namespace velm {

[[gnu::used]] const void* packedRelocationsNeed()
{
    return &GLIBC_ABI_DT_RELR;
}

} // namespace velm
