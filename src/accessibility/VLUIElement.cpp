/*
 * Copies the role, geometry, state and, on request, the texts of an accessibility element into a
 * plain object, and answers questions about its text. Both factories go through makeFrom, which
 * yields nothing unless role, position and size can be read. The copied fields keep their values
 * until loadTextAttributes refreshes the five texts, while textSelection, markerSelectionText and
 * holdsOneLine query the live element through ref. cursorContext builds on textSelection, which
 * outside web areas drops text that isShowingPlaceholder recognises.
 */
#include "accessibility/VLUIElement.h"

#include "accessibility/AccessibilityValues.h"
#include "accessibility/WebAreaReaders.h"
#include "util/Logger.h"
#include "util/NameTagger.h"

#include <QRegularExpression>
#include <QUuid>

namespace velm {

// makeFrom finds these by name, so their order is free, but a name it looks up must be in the
// list.
const QStringList VLUIElement::kFullAttributes{
    QStringLiteral("AXRole"),
    QStringLiteral("AXPosition"),
    QStringLiteral("AXSize"),
    QStringLiteral("AXSubrole"),
    QStringLiteral("AXTitle"),
    QStringLiteral("AXValue"),
    QStringLiteral("AXDescription"),
    QStringLiteral("AXHelp"),
    QStringLiteral("AXPlaceholderValue"),
    QStringLiteral("AXEnabled"),
    QStringLiteral("AXActivationPoint"),
    QStringLiteral("AXIdentifier"),
};
// The full list minus the five texts. makeFrom looks up these seven names for either kind of
// snapshot, so none can be dropped here alone.
const QStringList VLUIElement::kBasicAttributes{
    QStringLiteral("AXRole"),       QStringLiteral("AXPosition"), QStringLiteral("AXSize"),
    QStringLiteral("AXSubrole"),    QStringLiteral("AXEnabled"),  QStringLiteral("AXActivationPoint"),
    QStringLiteral("AXIdentifier"),
};
// The order matters: loadTextAttributes takes the values by position, title at 0 through
// placeholder at 4.
const QStringList VLUIElement::kTextAttributes{QStringLiteral("AXTitle"), QStringLiteral("AXValue"),
                                               QStringLiteral("AXDescription"), QStringLiteral("AXHelp"),
                                               QStringLiteral("AXPlaceholderValue")};

namespace {

// A value of another type, such as a numeric AXValue, gives no text rather than a converted
// string.
std::optional<QString> textOf(const AccessibilityRead<AccessibilityValue>& read)
{
    if (const auto* text = valueAs<QString>(read))
        return *text;
    return std::nullopt;
}

QString orNil(const std::optional<QString>& text)
{
    return text ? *text : QStringLiteral("<nil>");
}

QString orNil(const std::optional<QStringList>& list)
{
    if (!list)
        return QStringLiteral("<nil>");
    QStringList quoted;
    for (const QString& item : *list)
        quoted.append(QLatin1Char('"') + item + QLatin1Char('"'));
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

/// Runs of adjacent name words, in text order.
QStringList namesIn(const QString& text)
{
    // A word is a run of letters, digits or apostrophes, so "O'Neil" stays one token and
    // punctuation always splits.
    static const QRegularExpression word(QStringLiteral("[\\p{L}\\p{N}']+"));
    const NameTagger& tagger = defaultNameTagger();
    QStringList names;
    QString current;
    // Only read while current is non-empty, and by then it holds the end of the last name word.
    qsizetype currentEnd = -1;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        const QString token = match.captured();
        // An ordinary word closes the open run. If the tagger accepts Ann, Lee and Bob, "Ann Lee
        // and Bob" gives "Ann Lee" and "Bob", while "Ann, Lee" gives two names because the gap is
        // not a single space.
        if (!tagger.containsName(token)) {
            if (!current.isEmpty())
                names.append(current);
            current.clear();
            continue;
        }
        // Names separated only by a space join into one (a first and last name).
        const bool adjacent =
            !current.isEmpty() && text.mid(currentEnd, match.capturedStart() - currentEnd) == QLatin1String(" ");
        if (adjacent) {
            current += QLatin1Char(' ') + token;
        } else {
            if (!current.isEmpty())
                names.append(current);
            current = token;
        }
        currentEnd = match.capturedEnd();
    }
    // A run that reaches the end of the text has met no later word to close it.
    if (!current.isEmpty())
        names.append(current);
    return names;
}

} // namespace

std::shared_ptr<VLUIElement> VLUIElement::make(const AccessibleElementPtr& ref)
{
    return makeFrom(ref, kFullAttributes, true);
}

std::shared_ptr<VLUIElement> VLUIElement::makeBasic(const AccessibleElementPtr& ref)
{
    return makeFrom(ref, kBasicAttributes, false);
}

std::shared_ptr<VLUIElement> VLUIElement::makeFrom(const AccessibleElementPtr& ref, const QStringList& names,
                                                   bool withTexts)
{
    if (!ref)
        return nullptr;
    // Actions are not among the names read below; they come from actionNames() further down, so
    // they are added to the prefetch separately.
    ref->prefetchAttributes(names + QStringList{QStringLiteral("actions")});
    const auto values = multipleAttributeValues(*ref, names);
    // Relies on values having one entry per name, in the same order. A name missing from the list
    // would give index -1 and read out of range, hence the withTexts guard around the five texts.
    const auto at = [&](const QString& name) -> const AccessibilityRead<AccessibilityValue>& {
        return values[size_t(names.indexOf(name))];
    };
    const auto* role = valueAs<QString>(at(QStringLiteral("AXRole")));
    const auto* position = valueAs<QPointF>(at(QStringLiteral("AXPosition")));
    const auto* size = valueAs<QSizeF>(at(QStringLiteral("AXSize")));
    // Without these three there is no usable frame or role, so no partly filled element is
    // returned. The remaining attributes are optional and simply stay unset.
    if (!role || !position || !size)
        return nullptr;
    // The constructor is private, which rules out std::make_shared.
    std::shared_ptr<VLUIElement> element(new VLUIElement);
    // The id is new for each snapshot, and operator== compares ids, so two snapshots of the same
    // accessibility element are unequal. Compare the identity of ref to recognise the same
    // element.
    element->id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    element->ref = ref;
    element->role = *role;
    element->position = *position;
    element->size = *size;
    element->subrole = textOf(at(QStringLiteral("AXSubrole")));
    if (withTexts) {
        element->title = textOf(at(QStringLiteral("AXTitle")));
        element->value = textOf(at(QStringLiteral("AXValue")));
        element->description = textOf(at(QStringLiteral("AXDescription")));
        element->help = textOf(at(QStringLiteral("AXHelp")));
        element->placeholderValue = textOf(at(QStringLiteral("AXPlaceholderValue")));
    }
    // An unreadable state leaves enabled unset, which callers can tell apart from false.
    if (const auto* enabled = valueAs<bool>(at(QStringLiteral("AXEnabled"))))
        element->enabled = *enabled;
    if (const auto* point = valueAs<QPointF>(at(QStringLiteral("AXActivationPoint"))))
        element->activationPoint = *point;
    element->identifier = textOf(at(QStringLiteral("AXIdentifier")));
    if (const auto actions = ref->actionNames(); !actions.failed() && actions.value)
        element->actions = *actions.value;
    return element;
}

// Replaces all five texts, so one that can no longer be read becomes unset instead of keeping its
// old value. Role, geometry and actions are left as they were. This also gives a basic snapshot
// the placeholder that isShowingPlaceholder compares against.
void VLUIElement::loadTextAttributes()
{
    if (!ref)
        return;
    ref->prefetchAttributes(kTextAttributes);
    const auto values = multipleAttributeValues(*ref, kTextAttributes);
    title = textOf(values[0]);
    value = textOf(values[1]);
    description = textOf(values[2]);
    help = textOf(values[3]);
    placeholderValue = textOf(values[4]);
}

bool VLUIElement::isTextInput() const
{
    return role == QLatin1String("AXTextField") || role == QLatin1String("AXTextArea") ||
           role == QLatin1String("AXComboBox") || role == QLatin1String("AXWebArea");
}

bool VLUIElement::holdsOneLine() const
{
    if (!ref || !isTextInput())
        return false;
    // A text field is a text role without the multi-line state: GTK 4's
    // entry (its focused text part) does not say single-line at all.
    if (role == QLatin1String("AXTextField"))
        return true;
    // For the other text roles the state must be reported and true; a failed or absent answer
    // counts as several lines.
    const auto singleLine = ref->boolAttribute(kAXSingleLineAttribute);
    return !singleLine.failed() && singleLine.value && *singleLine.value;
}

VLUIElement::TextSelection VLUIElement::textSelection() const
{
    if (!ref) {
        logMessage("Could not get element ref value");
        return {};
    }
    // A web area is answered in order of preference: whole text with a range, then a non-empty
    // selection alone, then the marker text, then the whole text alone. A result without a range
    // means the position of the text is unknown.
    if (role == QLatin1String("AXWebArea")) {
        const auto marker = markerSelectionText();
        std::optional<QString> areaText;
        if (const auto area = webAreaAncestor(ref)) {
            areaText = webAreaText(*area);
            if (areaText)
                if (const auto range = selectedTextRange(*area))
                    return {areaText, range};
        }
        const auto selected = ref->stringAttribute(QStringLiteral("AXSelectedText"));
        if (!selected.failed() && selected.value && !selected.value->isEmpty())
            return {selected.value, std::nullopt};
        if (marker)
            return {marker, std::nullopt};
        return {areaText, std::nullopt};
    }
    // The text is read live instead of from the value field, which may be out of date or was never
    // loaded in a basic snapshot.
    const auto text = ref->attributeValue(QStringLiteral("AXValue"));
    if (text.failed())
        return {};
    const auto* textValue = valueAs<QString>(text);
    if (!textValue) {
        logMessage("Could not get text value");
        return {};
    }
    const auto range = ref->attributeValue(QStringLiteral("AXSelectedTextRange"));
    if (range.failed()) {
        logMessage("Could not copy text range");
        return {};
    }
    const auto* rangeValue = valueAs<TextRange>(range);
    if (!rangeValue) {
        logMessage("Selection range is not an AXValue.");
        return {};
    }
    // Checked last, when both reads have succeeded. Returning the text here would pass the hint
    // off as typed content.
    if (isShowingPlaceholder(*textValue))
        return {};
    return {*textValue, *rangeValue};
}

// Tries the cheap test on stored fields first, then two live reads. Empty text is not a
// placeholder, so it returns false.
bool VLUIElement::isShowingPlaceholder(const std::optional<QString>& text) const
{
    if (!text || text->isEmpty())
        return false;
    // Surrounding white space is ignored: "Message\n" matches the placeholder "Message". A user
    // who types exactly the placeholder text is also taken for a placeholder.
    if (placeholderValue && !placeholderValue->isEmpty() && text->trimmed() == placeholderValue->trimmed())
        return true;
    if (!ref)
        return false;
    // Here the text is non-empty, so a character count of 0 means that what was read is not real
    // content.
    const auto count = ref->attributeValue(QStringLiteral("AXNumberOfCharacters"));
    if (const auto* number = valueAs<qint64>(count); number && *number == 0)
        return true;
    // The Quill editor puts this class on its root while the editor is empty.
    const auto classes = ref->attributeValue(QStringLiteral("AXDOMClassList"));
    if (const auto* list = valueAs<QStringList>(classes); list && list->contains(QStringLiteral("ql-blank")))
        return true;
    return false;
}

std::optional<QString> VLUIElement::markerSelectionText() const
{
    if (!ref)
        return std::nullopt;
    // AT-SPI reports a document's selection through its Text interface.
    const auto selected = ref->stringAttribute(QStringLiteral("AXSelectedText"));
    if (selected.failed() || !selected.value) {
        logDebug("Failed to get AXSelectedTextMarkerRange");
        return std::nullopt;
    }
    return selected.value;
}

QString VLUIElement::promptDescription() const
{
    QString text;
    if (isTextInput())
        text += QStringLiteral("Input field");
    if (help)
        text += QStringLiteral(", Help: ") + *help;
    if (placeholderValue)
        text += QStringLiteral(", Placeholder: ") + *placeholderValue;
    if (title)
        text += QStringLiteral(", Title: ") + *title;
    if (description)
        text += QStringLiteral(", Description: ") + *description;
    // The search runs over the assembled text, labels included, and before the result line is
    // appended, so that line is not searched itself.
    const QStringList names = namesIn(text);
    if (!names.isEmpty())
        text +=
            QStringLiteral("\nFound names: ") + names.join(QStringLiteral(", ")) + QStringLiteral(" in the element");
    return text;
}

QString VLUIElement::debugDescription() const
{
    const QRectF rect = frame();
    // The free texts go in with the last, multi-argument call, which replaces its markers in one
    // pass. A title containing "%9" is therefore printed as it is and not filled with the
    // description.
    return QStringLiteral("id=%1, role=%2, subrole=%3, frame=(%4, %5, %6, %7), title=%8, description=%9, value=%10, "
                          "attributes=%11, actions=%12")
        .arg(id, role, orNil(subrole))
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height())
        .arg(orNil(title), orNil(description), orNil(value), orNil(attributes), orNil(actions));
}

VLUIElement::CursorContext VLUIElement::cursorContext() const
{
    const TextSelection selection = textSelection();
    return CursorContext::make(selection.text, selection.range);
}

} // namespace velm
