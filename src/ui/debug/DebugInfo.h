#pragma once

#include <QDateTime>
#include <QRectF>
#include <QString>

#include <optional>

namespace velm {

/// One snapshot of what the application reads of the user's context: the
/// accessibility state, the focused element and its selection, the
/// application in front with its information record, and the clipboard.
/// Every snapshot starts from the initial record, so nothing is carried over.
struct DebugInfo {
    struct Range {
        qint64 location = 0;
        qint64 length = 0;
        bool operator==(const Range&) const = default;
    };

    QDateTime timestamp;
    std::optional<QString> selectedText;
    /// No snapshot fills it: the range read for the caret is not kept.
    std::optional<Range> selectedRange;
    std::optional<QString> textBeforeCursor;
    std::optional<QString> focusedElementRole;
    std::optional<QString> focusedElementTitle;
    std::optional<QString> focusedElementValue;
    std::optional<QString> focusedElementDescription;
    std::optional<bool> focusedElementIsInput;
    std::optional<QRectF> focusedElementFrame;
    std::optional<QString> activeApplicationName;
    std::optional<QString> activeApplicationURL;
    std::optional<QString> activeApplicationDomain;
    std::optional<qint32> activeApplicationPID;
    std::optional<QString> activeAppCategory;
    std::optional<QString> activeAppShortDescription;
    std::optional<QString> activeAppTextInputFormat;
    bool axPermissionGranted = false;
    std::optional<QString> clipboardContent;
    qint64 clipboardChangeCount = 0;
    std::optional<QDateTime> clipboardLastUpdated;
    std::optional<QString> errorMessage;

    static constexpr auto kPermissionMissing = "Accessibility permission not granted";

    /// Every optional field empty, no permission, change count 0.
    static DebugInfo initial(const QDateTime& timestamp);
    bool operator==(const DebugInfo&) const = default;
};

/// The character that begins at the UTF-16 offset just before the selection
/// start; none without text or range, at location 0, past the text's end or
/// inside a character.
std::optional<QString> findCharacterBefore(const std::optional<QString>& text, std::optional<qint64> location);

} // namespace velm
