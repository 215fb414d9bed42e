#pragma once

#include "platform/AccessibleElement.h"
#include "util/CursorContext.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace velm {

class VLUITree;

/// A snapshot of one element of another application: its role, geometry and
/// texts read at one moment, and the element it came from. Main thread only.
class VLUIElement {
public:
    /// The characters around the insertion point (shared with the paste code).
    using CursorContext = velm::CursorContext;

    /// A field's text and its selected range in UTF-16 units.
    struct TextSelection {
        std::optional<QString> text;
        std::optional<TextRange> range;
        bool operator==(const TextSelection&) const = default;
    };

    /// Full snapshot (role, geometry, texts, state, actions); null when the
    /// element's role, position or size cannot be read.
    static std::shared_ptr<VLUIElement> make(const AccessibleElementPtr& ref);
    /// Snapshot without the five texts; null under the same conditions.
    static std::shared_ptr<VLUIElement> makeBasic(const AccessibleElementPtr& ref);

    /// The attributes of a full snapshot, of a basic one, and the five texts.
    static const QStringList kFullAttributes;
    static const QStringList kBasicAttributes;
    static const QStringList kTextAttributes;

    QString id;
    AccessibleElementPtr ref;
    QString role;
    std::optional<QString> subrole;
    QPointF position;
    QSizeF size;
    std::optional<QString> title;
    std::optional<QString> value;
    std::optional<QString> description;
    std::optional<QString> help;
    std::optional<QString> roleDescription;
    std::optional<QString> placeholderValue;
    std::optional<bool> enabled;
    std::optional<QPointF> activationPoint;
    std::optional<QString> identifier;
    std::optional<QStringList> actions;
    std::optional<QStringList> attributes;
    /// The tree that holds the element; cleared when the tree goes.
    VLUITree* uiTree = nullptr;
    std::vector<std::pair<QString, QString>> customAttributes;

    QRectF frame() const { return QRectF(position, size); }
    bool operator==(const VLUIElement& other) const { return id == other.id; }

    /// Reads title, value, description, help and placeholder again.
    void loadTextAttributes();
    /// "AXTextField", "AXTextArea", "AXComboBox" or "AXWebArea".
    bool isTextInput() const;
    /// The toolkit says the field holds one line (a line edit, an entry).
    bool holdsOneLine() const;
    /// The element's text and selected range; nothing for a placeholder.
    TextSelection textSelection() const;
    /// Whether `text` read from the element is only its placeholder or an
    /// empty editor.
    bool isShowingPlaceholder(const std::optional<QString>& text) const;
    /// The selected text of a web area.
    std::optional<QString> markerSelectionText() const;
    /// One line for language-model prompts.
    QString promptDescription() const;
    /// One line for logs.
    QString debugDescription() const;
    /// The cursor context of the element's text selection.
    CursorContext cursorContext() const;

private:
    VLUIElement() = default;
    static std::shared_ptr<VLUIElement> makeFrom(const AccessibleElementPtr& ref, const QStringList& names,
                                                 bool withTexts);
};

using VLUIElementPtr = std::shared_ptr<VLUIElement>;

} // namespace velm
