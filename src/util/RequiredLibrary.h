#pragma once

namespace velm {

/// A library the package depends on, loaded at its first use instead of
/// being linked, so that a program that never uses it neither maps it nor
/// relocates it. Any thread.
class RequiredLibrary {
public:
    /// Opens `fileName` (a versioned name such as "libfoo.so.1") for the life
    /// of the process; ends the program with the reason when it cannot, as
    /// the system's loader would have refused to start it with the library
    /// linked.
    explicit RequiredLibrary(const char* fileName);

    /// The function `name`, as type `Function`; ends the program when the
    /// library lacks it.
    template <typename Function>
    Function resolve(const char* name) const
    {
        return reinterpret_cast<Function>(symbol(name));
    }

private:
    void* symbol(const char* name) const;

    const char* m_fileName;
    void* m_handle;
};

} // namespace velm

/// Fills the member `name` of `library` (a struct of function pointers named
/// after the functions) from `from`, a RequiredLibrary.
#define VELM_REQUIRED_FUNCTION(library, from, name) library.name = from.resolve<decltype(library.name)>(#name);
