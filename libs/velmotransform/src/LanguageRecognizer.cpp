/*
 * Turns the text into UTF-8, lets CLD2 guess its main language and maps the result to the codes
 * used elsewhere. Texts without a letter are turned away before the detector runs, and an unknown
 * language or an empty code also gives no result.
 */
#include "LanguageRecognizer.h"

#include "TextSupport.h"

#include <unicode/uchar.h>

// The detector's public header uses FILE without including its declaration.
#include <cld2/public/compact_lang_det.h>
#include <cstdio>

#include <string_view>

namespace velmotransform {

namespace {

// Steps by code point, so a letter stored as a surrogate pair is tested whole.
bool hasLetter(const icu::UnicodeString& text)
{
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        if (u_isalpha(text.char32At(i))) {
            return true;
        }
    }
    return false;
}

// The detector's codes where the rest of the system names a language otherwise.
std::string normalisedCode(std::string_view code)
{
    // Codes not listed here pass through unchanged.
    if (code == "zh") {
        return "zh-Hans";
    }
    if (code == "iw") {
        return "he";
    }
    if (code == "no") {
        return "nb";
    }
    return std::string(code);
}

} // namespace

std::optional<std::string> LanguageRecognizer::dominantLanguage(const icu::UnicodeString& text)
{
    if (!hasLetter(text)) {
        return std::nullopt;
    }
    const std::string utf8 = toUtf8(text);
    bool reliable = false;
    CLD2::Language top3[3];
    int percent3[3];
    int textBytes = 0;
    // The `true` says that the input is plain text, so the detector does not skip anything as HTML
    // markup.
    const CLD2::Language language = CLD2::DetectLanguageSummary(utf8.data(), static_cast<int>(utf8.size()), true, top3,
                                                                percent3, &textBytes, &reliable);
    if (language == CLD2::UNKNOWN_LANGUAGE || language == CLD2::TG_UNKNOWN_LANGUAGE) {
        return std::nullopt;
    }
    const char* code = CLD2::LanguageCode(language);
    if (code == nullptr || *code == '\0') {
        return std::nullopt;
    }
    return normalisedCode(code);
}

} // namespace velmotransform
