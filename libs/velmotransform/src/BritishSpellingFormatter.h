#pragma once

#include <velmotransform/TextTagger.h>
#include <velmotransform/TextTransformer.h>

#include <string_view>

namespace velmotransform {

class WordTable;

/// Turns American spellings into British ones: a fixed word table, then words
/// that change only in one lexical class (cheque, tyre, draught, practise,
/// licence) as the context's tagger classifies them.
class BritishSpellingFormatter final : public TextTransformer {
public:
    static constexpr std::string_view kId = "british";
    static const LanguageSet& languages();

    icu::UnicodeString transform(const icu::UnicodeString& text, TransformContext& context) const override;

private:
    static icu::UnicodeString taggedPass(const icu::UnicodeString& text, const WordTable& table, Tag required,
                                         TextTagger& tagger);
};

} // namespace velmotransform
