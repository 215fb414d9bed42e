#pragma once

#include "platform/AccessibleElement.h"
#include "platform/linux/AtspiConnection.h"
#include "platform/linux/AtspiRoles.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>

namespace velm {

/// One AT-SPI object seen through the application's accessibility names
/// ("AXRole", "AXValue", "AXChildren", ...). Text offsets are converted to
/// UTF-16 code units; password text is never read. Every message to the
/// application is bounded by the messaging timeout. Main thread only.
class AtspiAccessibleElement final : public AccessibleElement {
public:
    /// Limit of a message when no messaging timeout was set.
    static constexpr int kDefaultTimeoutMs = 500;
    /// The focus search and the Edit-menu search visit at most this many
    /// objects, so a huge application cannot stall them.
    static constexpr int kSearchNodeLimit = 4000;

    AtspiAccessibleElement(std::shared_ptr<AtspiConnection> connection, AtspiObjectReference reference,
                           int timeoutMs = kDefaultTimeoutMs);

    /// The application element of a process, or null when the process has
    /// no accessible application on the bus.
    static std::shared_ptr<AtspiAccessibleElement> application(const std::shared_ptr<AtspiConnection>& connection,
                                                               qint32 processIdentifier,
                                                               int timeoutMs = kDefaultTimeoutMs);

    AccessibilityRead<QString> stringAttribute(const QString& name) override;
    AccessibilityRead<bool> boolAttribute(const QString& name) override;
    std::optional<TextRange> selectedTextRange() override;
    void setMessagingTimeout(double seconds) override;

    AccessibilityRead<AccessibilityValue> attributeValue(const QString& name) override;
    AccessibilityRead<QStringList> actionNames() override;
    AccessibilityError performAction(const QString& action) override;
    AccessibilityError grabFocus() override;
    AccessibilityRead<AccessibleElementPtr> elementAtPosition(QPointF point) override;
    AccessibilityRead<AccessibleElementList> searchVisibleControls(int maxCount) override;
    void prefetchAttributes(const QStringList& names) override;
    QString identity() const override { return m_reference.busName + m_reference.path; }

    const AtspiObjectReference& reference() const { return m_reference; }
    int timeoutMs() const { return m_timeoutMs; }

private:
    using Value = AccessibilityRead<AccessibilityValue>;

    QDBusMessage invoke(const QString& interface, const QString& method, const QVariantList& arguments = {}) const;
    QDBusMessage readProperty(const QString& interface, const QString& name) const;
    /// One property of the Accessible interface from the prefetched
    /// Properties.GetAll: the value, or the silence that ended the read; none
    /// when no such read was started or it did not answer this property.
    std::optional<QDBusMessage> prefetchedAccessibleProperty(const QString& name) const;
    std::shared_ptr<AtspiAccessibleElement> elementFor(const AtspiObjectReference& reference) const;

    AccessibilityRead<uint32_t> role();
    AccessibilityRead<atspi::StateSet> states();
    AccessibilityRead<QString> stringProperty(const QString& interface, const QString& name);
    AccessibilityRead<QHash<QString, QString>> objectAttributes();
    AccessibilityRead<AccessibleElementList> children(int maxCount, bool showingOnly);
    AccessibilityRead<QRectF> extents();
    /// The whole text and the selection (or caret) in UTF-16 units.
    AccessibilityRead<QString> text();
    AccessibilityRead<TextRange> selection();
    AccessibilityRead<QList<QStringList>> actions();

    Value roleValue();
    Value textAttribute(const QString& name);
    Value identifier();
    Value focusedElement();
    Value focusedWindow();
    Value windows();
    Value menuBar();
    Value documentUrl();
    Value commandCharacter();

    /// Depth-first search through showing objects for the first one that
    /// `matches`, bounded by node count and by `deadline`; `throughVisible`:
    /// also through objects that are only visible (GTK 4 names no object
    /// below its windows showing).
    AccessibleElementPtr searchShowing(const std::function<bool(uint32_t role, atspi::StateSet)>& matches,
                                       QDeadlineTimer deadline, bool throughVisible = false);
    bool isPassword();
    /// The refusal (silence, a vanished object) in one answer of the moment.
    std::optional<AccessibilityError> momentRefusal() const;
    /// Takes the remembered text for this moment; false when there is none
    /// to use, and it is asked.
    bool takeRememberedText(AtspiConnection::Text text);

    std::shared_ptr<AtspiConnection> m_connection;
    AtspiObjectReference m_reference;
    int m_timeoutMs;
    std::optional<uint32_t> m_role;
    /// m_role came from the connection's memory, not from this moment.
    bool m_roleRemembered = false;
    /// Answers started by prefetchAttributes, by call; used for a moment.
    mutable QHash<QString, QDBusPendingCall> m_prefetched;
    QElapsedTimer m_prefetchedAt;
    /// The same moment's start on the connection's clock.
    qint64 m_prefetchedAtMs = 0;
    /// Name and description of this moment taken from the connection's
    /// memory instead of being asked.
    std::optional<QString> m_momentName;
    std::optional<QString> m_momentDescription;
    /// The children built from the prefetched GetChildren answer: every
    /// read of the moment hands out the same elements, so reads started on
    /// them ahead of time are the ones the reader later takes.
    mutable std::optional<AccessibleElementList> m_prefetchedChildren;
    /// The prefetched Properties.GetAll answer, unpacked on first use.
    mutable std::optional<QHash<QString, QVariant>> m_prefetchedProperties;
};

/// The UTF-16 offset of the character offset `characters` in `text`
/// (clamped to the text).
qsizetype utf16OffsetOfCharacter(const QString& text, qint64 characters);

} // namespace velm
