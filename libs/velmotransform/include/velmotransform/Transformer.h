#pragma once

#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace velmotransform {

/// Public formatter ids. The enumerator order is the catalogue order and also
/// the order in which the set form of `Velmotransform::run` chains them.
enum class Transformer {
    fillerWords,
    punctuationDictation,
    aiCleanup,
    profanity,
    paragraph,
    list,
    lowercase,
    time,
    date,
    currency,
    phone,
    email,
    url,
    address,
    numbers,
    emoji,
    americanSpelling,
    britishSpelling,
};

/// One pipeline step: a formatter, and for `numbers` whether it writes all digits.
struct TransformStep {
    Transformer transformer = Transformer::fillerWords;
    bool digits = false; ///< Read only by the numbers step; false for every other.

    static TransformStep numbers(bool allDigits) { return {Transformer::numbers, allDigits}; }
    bool operator==(const TransformStep&) const = default;
};

/// The case name ("fillerWords", ...), used to encode and decode a transformer.
std::string_view rawValue(Transformer transformer);
std::optional<Transformer> transformerFromRawValue(std::string_view raw);
std::string_view displayName(Transformer transformer);
std::string_view description(Transformer transformer);
/// The key of the formatter type in the registry ("fwt", "num", ...).
std::string_view registryId(Transformer transformer);
/// The step of the same name; `numbers` gives the numbers step with digits off.
TransformStep step(Transformer transformer);

/// Every transformer in declaration order.
const std::vector<Transformer>& allTransformers();
const std::set<Transformer>& allCleanup();
const std::set<Transformer>& allFormatters();
const std::set<Transformer>& voiceDefaults();

} // namespace velmotransform
