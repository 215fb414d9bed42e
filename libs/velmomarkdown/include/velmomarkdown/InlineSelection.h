#pragma once

#include "velmomarkdown/TextRange.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace velmomarkdown {

/// A wiki link or image embed the caret sits in, in both texts.
struct WikiLinkSelection {
    /// The whole link in the shown text, markers included.
    TextRange displayRange;
    /// The same link in the stored text, when known; never for an embed.
    std::optional<TextRange> storageRange;
    /// What the host's preview starts from (see `embedPlaceholder`).
    QString placeholder;

    friend bool operator==(const WikiLinkSelection&, const WikiLinkSelection&) = default;
};

enum class InlineSelectionKind { wikiLink, imageEmbed };

struct InlineSelectionState {
    InlineSelectionKind kind = InlineSelectionKind::wikiLink;
    WikiLinkSelection selection;

    friend bool operator==(const InlineSelectionState&, const InlineSelectionState&) = default;
};

/// The keys forwarded to the host's preview while a selection is shown.
enum class InlinePreviewKey { moveUp, moveDown, confirm, confirmAndOpen, cancel };

/// The host's answer: replace `selection.displayRange` by the display form
/// of `storageFragment`, at most once per `id`, in document `documentId` only.
struct InlineReplacementRequest {
    QUuid id;
    QString documentId;
    WikiLinkSelection selection;
    QString storageFragment;
    bool isImageEmbedMode = false;

    /// The undo action's name.
    QString undoActionName() const
    {
        return isImageEmbedMode ? QStringLiteral("Insert Image Embed") : QStringLiteral("Insert Link");
    }

    friend bool operator==(const InlineReplacementRequest&, const InlineReplacementRequest&) = default;
};

namespace InlineSelection {

/// Whether `caret` lies between the link's brackets: from after "[[" (or
/// "![[") to before "]]", both ends included.
inline bool caretIsInside(InlineSelectionKind kind, TextRange displayRange, int caret)
{
    const int opening = kind == InlineSelectionKind::imageEmbed ? 3 : 2;
    return displayRange.location + opening <= caret && caret <= displayRange.end() - 2;
}

/// An embed's placeholder: "![[name]]", with "|id" before "]]" when the link's id is not empty.
inline QString embedPlaceholder(const QString& name, const std::optional<QString>& id)
{
    QString placeholder = QStringLiteral("![[") + name;
    if (id && !id->isEmpty()) {
        placeholder += u'|' + *id;
    }
    return placeholder + QStringLiteral("]]");
}

} // namespace InlineSelection

} // namespace velmomarkdown
