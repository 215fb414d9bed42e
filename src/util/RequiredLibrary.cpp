/*
 * Loads a shared library and looks up its functions, ending the program when either fails.
 */
#include "util/RequiredLibrary.h"

#include <QtGlobal>

#include <dlfcn.h>

namespace velm {

// RTLD_NOW makes unresolved functions of the library fail here, not at a later call.
RequiredLibrary::RequiredLibrary(const char* fileName)
    : m_fileName(fileName), m_handle(dlopen(fileName, RTLD_NOW | RTLD_LOCAL))
{
    if (!m_handle)
        qFatal("The library %s could not be loaded: %s", fileName, dlerror());
}

void* RequiredLibrary::symbol(const char* name) const
{
    void* function = dlsym(m_handle, name);
    if (!function)
        qFatal("The library %s lacks %s", m_fileName, name);
    return function;
}

} // namespace velm
