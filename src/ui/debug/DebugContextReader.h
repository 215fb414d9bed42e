#pragma once

#include "platform/WorkspaceApplication.h"

#include <QCoroTask>
#include <QRectF>
#include <QString>

#include <optional>

namespace velm {

/// The focused element of the application in front, as the Inspector shows it.
struct DebugFocusedElement {
    QString role;
    std::optional<QString> title;
    std::optional<QString> value;
    std::optional<QString> description;
    bool isTextInput = false;
    QRectF frame;
    /// The element's text and the start of its selection (UTF-16 units).
    std::optional<QString> text;
    std::optional<qint64> selectionLocation;
};

/// The application-information record of the application in front.
struct DebugApplicationRecord {
    QString category;
    QString shortDescription;
    QString textInputFormat;
};

/// What a debug snapshot reads, each through the application's own service.
/// Main thread only; the tasks resume on the main thread.
class DebugContextReader {
public:
    virtual ~DebugContextReader() = default;
    /// The session's accessibility layer is on (never prompts).
    virtual bool accessibilityEnabled() = 0;
    virtual QCoro::Task<std::optional<DebugFocusedElement>> focusedElement() = 0;
    /// The selection of the element focusedElement() found (asked again when
    /// it was not called); throws when the read fails.
    virtual QCoro::Task<std::optional<QString>> selectedText() = 0;
    virtual QCoro::Task<std::optional<WorkspaceApplication>> currentApplication() = 0;
    /// The record of the application in front, none when unknown.
    virtual QCoro::Task<std::optional<DebugApplicationRecord>> applicationRecord(WorkspaceApplication application) = 0;
    virtual std::optional<qint32> frontmostProcessIdentifier() = 0;
    /// The clipboard's text as an automatic read.
    virtual std::optional<QString> clipboardText() = 0;
    virtual qint64 clipboardChangeCount() = 0;
    /// The clipboard's text when it changed less than `seconds` ago, else empty.
    virtual QString recentClipboardText(int seconds) = 0;
};

} // namespace velm
