/*
 * Declares a table of function pointers for the Markdown parser, generated from two lists of
 * names, one for each library. Each list applies the macro passed to it to its names: the struct
 * expands both lists into members, and get expands them again to look up each symbol in its own
 * library. Members and lookups therefore stay in step, and a further function needs just one new
 * line, in the list of the library that exports it. Code calls the parser through the reference
 * from get, not through the declared functions directly, which would need linking.
 */
#pragma once

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

namespace velm {

// The Markdown parser's functions this build calls, of its core library...
#define VELM_CMARK_FUNCTIONS(X)                                                                                        \
    X(cmark_find_syntax_extension)                                                                                     \
    X(cmark_iter_free)                                                                                                 \
    X(cmark_iter_get_node)                                                                                             \
    X(cmark_iter_new)                                                                                                  \
    X(cmark_iter_next)                                                                                                 \
    X(cmark_node_first_child)                                                                                          \
    X(cmark_node_free)                                                                                                 \
    X(cmark_node_get_fence_info)                                                                                       \
    X(cmark_node_get_heading_level)                                                                                    \
    X(cmark_node_get_list_type)                                                                                        \
    X(cmark_node_get_literal)                                                                                          \
    X(cmark_node_get_type)                                                                                             \
    X(cmark_node_get_type_string)                                                                                      \
    X(cmark_node_get_url)                                                                                              \
    X(cmark_node_next)                                                                                                 \
    X(cmark_parser_attach_syntax_extension)                                                                            \
    X(cmark_parser_feed)                                                                                               \
    X(cmark_parser_finish)                                                                                             \
    X(cmark_parser_free)                                                                                               \
    X(cmark_parser_new)
// ... and of its extensions library (tables, strikethrough, autolinks).
#define VELM_CMARK_EXTENSION_FUNCTIONS(X)                                                                              \
    X(cmark_gfm_core_extensions_ensure_registered)                                                                     \
    X(cmark_gfm_extensions_get_table_row_is_header)

/// The Markdown parser's libraries, loaded at the first conversion rather
/// than linked (RequiredLibrary): the idle program shows no Markdown.
/// Any thread.
struct CmarkLibrary {
// The pointer type comes from the cmark header, so a signature change there carries over by
// itself. decltype does not evaluate its operand and so creates no link dependency. The leading
// colons reach the global function, since the member being declared has the same name.
#define VELM_CMARK_MEMBER(name) decltype(&::name) name = nullptr;
    // The pointers are null in a default-constructed table; get is what resolves them before
    // handing the table out.
    VELM_CMARK_FUNCTIONS(VELM_CMARK_MEMBER)
    VELM_CMARK_EXTENSION_FUNCTIONS(VELM_CMARK_MEMBER)
#undef VELM_CMARK_MEMBER

    /// Loads the libraries once for the life of the process.
    static const CmarkLibrary& get();
};

} // namespace velm
