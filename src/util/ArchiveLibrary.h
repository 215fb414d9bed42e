/*
 * Declares a table of pointers to the archive functions, generated from one list of names.
 * VELM_ARCHIVE_FUNCTIONS applies the macro passed as X to each name: the struct expands it to
 * declare the pointers, and get expands the same list to fill them, so the two cannot drift apart.
 * A further function needs its name added to the list and no other change to the table or to get.
 * Callers go through the table, as in ArchiveLibrary::get().archive_read_new(), because calling
 * the function directly by name would need the library at link time.
 */
#pragma once

#include <archive.h>
#include <archive_entry.h>

namespace velm {

// The archive library's functions this build calls.
#define VELM_ARCHIVE_FUNCTIONS(X)                                                                                      \
    X(archive_entry_filetype)                                                                                          \
    X(archive_entry_free)                                                                                              \
    X(archive_entry_hardlink)                                                                                          \
    X(archive_entry_new)                                                                                               \
    X(archive_entry_pathname)                                                                                          \
    X(archive_entry_pathname_utf8)                                                                                     \
    X(archive_entry_set_filetype)                                                                                      \
    X(archive_entry_set_mtime)                                                                                         \
    X(archive_entry_set_pathname_utf8)                                                                                 \
    X(archive_entry_set_perm)                                                                                          \
    X(archive_entry_set_size)                                                                                          \
    X(archive_entry_size)                                                                                              \
    X(archive_entry_size_is_set)                                                                                       \
    X(archive_entry_symlink)                                                                                           \
    X(archive_error_string)                                                                                            \
    X(archive_read_data)                                                                                               \
    X(archive_read_data_block)                                                                                         \
    X(archive_read_data_skip)                                                                                          \
    X(archive_read_free)                                                                                               \
    X(archive_read_new)                                                                                                \
    X(archive_read_next_header)                                                                                        \
    X(archive_read_open_filename)                                                                                      \
    X(archive_read_open_memory)                                                                                        \
    X(archive_read_support_filter_all)                                                                                 \
    X(archive_read_support_filter_gzip)                                                                                \
    X(archive_read_support_format_all)                                                                                 \
    X(archive_read_support_format_tar)                                                                                 \
    X(archive_write_close)                                                                                             \
    X(archive_write_data)                                                                                              \
    X(archive_write_free)                                                                                              \
    X(archive_write_header)                                                                                            \
    X(archive_write_new)                                                                                               \
    X(archive_write_open_filename)                                                                                     \
    X(archive_write_set_format_zip)

/// The archive library, loaded when a model archive, a problem report or
/// the companion command-line program is first packed or unpacked rather
/// than linked: the idle program does neither, and a linked copy maps it
/// and the compression and XML libraries it needs from launch on.
/// Any thread.
struct ArchiveLibrary {
// decltype reads the function's type from the library's header without evaluating the expression,
// so no reference to the symbol is left for the linker. For archive_read_new this gives a pointer
// to a function that takes nothing and returns struct archive*, named archive_read_new and null
// until get fills it. The leading :: picks the global function, since the member has the same
// name. If a signature changes in the header, the pointer's type follows at the next build.
#define VELM_ARCHIVE_MEMBER(name) decltype(&::name) name = nullptr;
    // No separator or semicolon is needed between the names, because each expansion brings its own
    // semicolon. The members are plain pointers that own nothing, so get can fill a local table
    // and return it by value. The helper macro is undefined right after its use to keep it out of
    // the files that include this header.
    VELM_ARCHIVE_FUNCTIONS(VELM_ARCHIVE_MEMBER)
#undef VELM_ARCHIVE_MEMBER

    /// Loads the library once for the life of the process (RequiredLibrary).
    static const ArchiveLibrary& get();
};

} // namespace velm
