#pragma once

#include "platform/AccessibleElement.h"

#include <QString>

#include <optional>

namespace velm {

/// Thrown by `webAreaText` when a web area holds neither text nor a value.
enum class WebAreaError { noWebAreaFound, noTextFound };

/// Searches below an element visit at most this many elements: a page with a
/// huge document cannot stall a dictation start.
inline constexpr int kWebAreaSearchLimit = 2000;

/// The element's role is "AXWebArea".
bool isWebArea(AccessibleElement& element);
/// The element itself or its nearest web-area ancestor (ten elements up);
/// else the first web area below it.
AccessibleElementPtr webAreaAncestor(const AccessibleElementPtr& element);
/// The first web area at or below the element, depth first.
AccessibleElementPtr firstWebArea(const AccessibleElementPtr& element);
/// The static texts below the element joined, none when there are none.
std::optional<QString> staticText(AccessibleElement& element);
/// The web area's static text, else its value; `noTextFound` otherwise.
/// Sets `error` instead of throwing.
std::optional<QString> webAreaText(AccessibleElement& webArea, WebAreaError* error = nullptr);
/// "AXSelectedTextRange", else location 0 and the length of "AXSelectedText".
std::optional<TextRange> selectedTextRange(AccessibleElement& element);

} // namespace velm
