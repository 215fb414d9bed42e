/*
 * Decides whether a result may be pasted early and adapts its capitals and spaces to the text
 * around the cursor. fitTextForPaste() works in a fixed order: capitals, then the space at the
 * end, then the space in front.
 */
#include "util/PasteContext.h"

#include "util/ContextCapitalization.h"

namespace velm {

bool isBlank(const QString& text)
{
    // Empty text counts as blank. U+200B and U+FEFF are listed because isSpace() does not cover
    // them.
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        if (character.isSpace() || unit == 0x00A0 || unit == 0x200B || unit == 0xFEFF)
            continue;
        return false;
    }
    return true;
}

bool opensText(const QString& character)
{
    // As a typist: no space after "(", "[", "«" or an opening quote.
    if (character.isEmpty())
        return false;
    // Only the first character counts. A straight double quote is in neither category, so text
    // after it does get a space.
    const QChar::Category category = character.front().category();
    return category == QChar::Punctuation_Open || category == QChar::Punctuation_InitialQuote;
}

bool isTextInputRole(const QString& role)
{
    return role == u"AXTextField" || role == u"AXTextArea" || role == u"AXComboBox" || role == u"AXWebArea";
}

bool isEarlyPasteEligible(const EarlyPasteConditions& conditions)
{
    if (!conditions.earlyPasteEnabled.value_or(true) || !conditions.pastesAutomatically)
        return false;
    if (conditions.usesLanguageModel || conditions.isVelmMode || conditions.simulateKeypressesEnabled)
        return false;
    if (conditions.agentSessionActive || conditions.agentActivationPending)
        return false;
    // With no role read, only closesAfterPaste can still allow the early paste.
    const bool textInput = conditions.focusedRole && isTextInputRole(*conditions.focusedRole);
    return textInput || conditions.closesAfterPaste;
}

QString fitTextForPaste(const QString& text, const std::optional<CursorContext>& cursor, bool hasElement,
                        bool autocapitalize, const NameTagger& tagger)
{
    const std::optional<QString> last = cursor ? cursor->lastNonWhitespaceBefore : std::nullopt;
    const bool lineBreak = cursor && cursor->hasNewlineBeforeLastNonWhitespace;
    // Computed even without `autocapitalize`, since the space at the end depends on it too.
    const CapitalizationChange change = capitalizationChange(last, lineBreak);

    QString fitted = text;
    if (autocapitalize)
        fitted = applyContextCapitalization(fitted, last, lineBreak, tagger);

    const bool nextCharacterIsBlank = cursor && cursor->characterAfter && isBlank(*cursor->characterAfter);
    fitted = appendSpaceAfterSentenceEnd(fitted, change, nextCharacterIsBlank);

    // Done last, so the steps above see the text without a leading space. After "d", "hello"
    // becomes " hello"; after "(" it stays as it is.
    if (hasElement && cursor && cursor->characterBefore && !isBlank(*cursor->characterBefore) &&
        !opensText(*cursor->characterBefore))
        fitted.prepend(QLatin1Char(' '));
    return fitted;
}

} // namespace velm
