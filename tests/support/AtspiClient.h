#pragma once

#include <QDBusConnection>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>

namespace velm::test {

/// One object on the accessibility bus.
struct AtspiNode {
    QString busName;
    QString path;
    bool operator==(const AtspiNode&) const = default;
};

/// A small AT-SPI client for driving an application as a screen reader
/// would: it finds elements by accessible name, reads their states and
/// places, and runs their actions. It talks D-Bus directly, so it tests the
/// application's accessibility tree without sharing code with it.
class AtspiClient {
public:
    /// AT-SPI state numbers this client is asked about.
    enum class State : unsigned {
        checked = 4,
        enabled = 8,
        focused = 12,
        selected = 23,
        sensitive = 24,
        showing = 25,
        visible = 30,
        checkable = 41
    };

    /// Connects to the accessibility bus that the session bus at
    /// `sessionBusAddress` hands out (org.a11y.Bus).
    explicit AtspiClient(const QString& sessionBusAddress, int timeoutMs = 3000);
    ~AtspiClient();
    AtspiClient(const AtspiClient&) = delete;
    AtspiClient& operator=(const AtspiClient&) = delete;

    bool isConnected() const { return m_connected; }

    /// The root of the application run by process `processId`, once it has
    /// registered on the bus.
    std::optional<AtspiNode> application(qint64 processId) const;

    /// The accessible name; a top-level window's is its own title, without
    /// the application's name some Qt releases add to it.
    QString name(const AtspiNode& node) const;
    /// The node's parent; none for the root.
    std::optional<AtspiNode> parent(const AtspiNode& node) const;
    QString description(const AtspiNode& node) const;
    /// The whole text of a node with the Text interface (a text field).
    QString text(const AtspiNode& node) const;
    /// The characters [start, end) of a node with the Text interface.
    QString text(const AtspiNode& node, int start, int end) const;
    unsigned role(const AtspiNode& node) const;
    QList<AtspiNode> children(const AtspiNode& node) const;
    bool hasState(const AtspiNode& node, State state) const;
    QStringList actionNames(const AtspiNode& node) const;
    /// Runs the named action ("Press", "Toggle" ...); false when the element
    /// has no such action or the call failed.
    bool doAction(const AtspiNode& node, const QString& action) const;
    /// Whether the node is a text field (text or entry role) holding the focus.
    bool isFocusedTextField(const AtspiNode& node) const;
    /// The AT-SPI interfaces the node offers ("org.a11y.atspi.EditableText" ...).
    QStringList interfaces(const AtspiNode& node) const;
    /// EditableText: the whole text replaced, text inserted at a character
    /// offset, characters [start, end) deleted. False when the call failed
    /// or the node refused.
    bool setTextContents(const AtspiNode& node, const QString& text) const;
    bool insertText(const AtspiNode& node, int offset, const QString& text) const;
    bool deleteText(const AtspiNode& node, int start, int end) const;
    /// Table: its rows and columns (-1 without the interface), and its cell
    /// at a row and column.
    int tableRows(const AtspiNode& node) const;
    int tableColumns(const AtspiNode& node) const;
    std::optional<AtspiNode> tableCell(const AtspiNode& node, int row, int column) const;
    /// The current value of a node with the Value interface (a slider, a
    /// position); none without one.
    std::optional<double> currentValue(const AtspiNode& node) const;
    /// The element's rectangle in screen coordinates; empty when unknown.
    QRect screenExtents(const AtspiNode& node) const;
    /// The rectangle of the character at a text element's caret (of the one
    /// before it at the end of the text), in screen coordinates, possibly
    /// no wider than the caret; no height when the element has no text or no caret.
    QRect caretExtents(const AtspiNode& node) const;
    /// The rectangle of a text element's character at `offset`, in screen
    /// coordinates; empty when unknown.
    QRect characterExtents(const AtspiNode& node, int offset) const;
    /// A text element's caret offset; -1 when unknown.
    int caretOffset(const AtspiNode& node) const;
    /// The text's first selected range [start, end); none without a selection.
    std::optional<std::pair<int, int>> selection(const AtspiNode& node) const;

    /// The first element under `from` (depth first, at most `maxNodes`
    /// visited) that is showing, carries an action and is named `name`.
    /// A label with the same text never matches: it has no action.
    std::optional<AtspiNode> findControl(const AtspiNode& from, const QString& name, int maxNodes = 4000) const;
    /// The showing element under `from` that holds the keyboard focus.
    std::optional<AtspiNode> focused(const AtspiNode& from, int maxNodes = 4000) const;
    /// Waits until the element has a place on the screen that stays put (an
    /// opening sheet or a list has stopped moving): the same rectangle over
    /// at least `stillMs` and ten reads. False when it never settles.
    bool waitUntilStill(const AtspiNode& node, int timeoutMs = 10000, int stillMs = 150) const;
    /// Whether `node` is `ancestor` or lies below it.
    bool isWithin(const AtspiNode& node, const AtspiNode& ancestor) const;
    /// The first element under `from` for which `matches` holds.
    std::optional<AtspiNode> find(const AtspiNode& from, const std::function<bool(const AtspiNode&)>& matches,
                                  int maxNodes = 4000) const;

private:
    QDBusMessage call(const AtspiNode& node, const QString& interface, const QString& method,
                      const QVariantList& arguments = {}) const;
    QVariant property(const AtspiNode& node, const QString& interface, const QString& name) const;

    QString m_sessionName;
    QString m_busName;
    bool m_connected = false;
    int m_timeoutMs;
};

} // namespace velm::test
