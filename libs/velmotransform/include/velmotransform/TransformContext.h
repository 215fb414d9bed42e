#pragma once

#include <velmotransform/TextTagger.h>

#include <unicode/unistr.h>

#include <optional>
#include <string>

namespace velmotransform {

/// State of one run, shared by its steps.
struct TransformContext {
    /// The registry's tagger; holds the current text before each step.
    TextTagger& tagger;
    /// True only while a numbers step that asked for all-digit output runs.
    bool digits = false;
    /// The caller's language, else the recognised one; may be none.
    std::optional<std::string> language;
    /// The run's input; not updated between steps.
    icu::UnicodeString text;
};

} // namespace velmotransform
