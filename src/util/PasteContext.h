#pragma once

#include "util/CursorContext.h"
#include "util/NameTagger.h"

#include <QString>

#include <memory>
#include <optional>

namespace velm {

/// What was read about the insertion point before pasting. `Element` is the
/// accessibility element type of the platform layer.
template <typename Element> struct PrefetchedPasteContext {
    std::shared_ptr<Element> element;
    std::optional<CursorContext> cursor;
};

/// Nothing is left after removing white space, line breaks, U+00A0, U+200B
/// and U+FEFF.
bool isBlank(const QString& text);

/// An opening bracket or quote: text that follows it joins without a space.
bool opensText(const QString& character);

/// The accessibility roles of text inputs: "AXTextField", "AXTextArea",
/// "AXComboBox" and "AXWebArea".
bool isTextInputRole(const QString& role);

/// What decides whether a result may be pasted before processing finishes.
struct EarlyPasteConditions {
    std::optional<bool> earlyPasteEnabled; ///< The "earlyPasteEnabled" default; absent or not a Boolean counts as true.
    bool pastesAutomatically = false;      ///< The mode's own choice, else the application's.
    bool usesLanguageModel = false;
    bool isVelmMode = false;
    bool simulateKeypressesEnabled = false;
    bool agentSessionActive = false;
    bool agentActivationPending = false;
    std::optional<QString> focusedRole; ///< Absent when no element was read.
    bool closesAfterPaste = false;      ///< The recording window closes after pasting.
};

bool isEarlyPasteEligible(const EarlyPasteConditions& conditions);

/// Fits a dictation result to the insertion point: context capitalisation
/// (when `autocapitalize`), a space after a closing sentence mark, and a space
/// in front when the insertion point touches a visible character other than
/// an opening bracket or quote. Without a
/// cursor context the text keeps its capitalisation and gets no spaces. Any thread.
QString fitTextForPaste(const QString& text, const std::optional<CursorContext>& cursor, bool hasElement,
                        bool autocapitalize, const NameTagger& tagger = defaultNameTagger());

} // namespace velm
