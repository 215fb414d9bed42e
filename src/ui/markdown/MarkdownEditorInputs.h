#pragma once

#include "velmomarkdown/InlineSelection.h"
#include "velmomarkdown/MarkdownEditorBus.h"
#include "velmomarkdown/MarkdownEditorConfiguration.h"
#include "velmomarkdown/TextRange.h"

#include <QByteArray>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;

namespace velm {

class LinkOpener;
class SpellChecker;

/// Everything the owner of a Markdown editor hands it, applied as a whole by
/// `MarkdownEditorWidget::applyInputs`. What the editor reports back comes
/// as the widget's signals; the few answers it needs from the owner are the
/// functions here (none: the editor's own behaviour).
struct MarkdownEditorInputs {
    /// The stored form (wiki links with their ids).
    QString text;
    /// A replacement the owner asks for once; acknowledged by
    /// `inlineReplacementConsumed`, after which the owner clears it.
    std::optional<velmomarkdown::InlineReplacementRequest> pendingInlineReplacement;
    velmomarkdown::MarkdownEditorConfiguration configuration;
    QString fontName;
    double fontSize = 13;
    /// Light or dark: the theme's colour pairs resolve for it.
    velmomarkdown::Appearance appearance = velmomarkdown::Appearance::light;
    /// The document shown; a change is a document switch.
    QString documentId;
    bool isEditable = true;
    /// A pasted image as PNG: the Markdown to insert instead, none to ignore it.
    std::function<std::optional<QString>(const QByteArray& png)> pasteImage;
    /// Lets the owner change the context menu of a selected range.
    std::function<void(QMenu* menu, velmomarkdown::TextRange selected)> buildContextMenu;
    /// Keys for an open inline preview; true when the owner handled the key.
    std::function<bool(velmomarkdown::InlinePreviewKey key)> inlinePreviewKey;
    /// True where the pointer shows an arrow instead of the text cursor
    /// (global coordinates).
    std::function<bool(QPoint global)> isCursorExcluded;
    /// Shown while the document is empty.
    QString placeholder;
    /// Stacked above the text and scrolling with it; the editor takes it as a child.
    QPointer<QWidget> header;
    double headerCollapsedHeight = 0;
    bool headerExpanded = true;
    /// Checks the spelling marks; none shows none. Must outlive the editor.
    SpellChecker* spellChecker = nullptr;
    /// The document's language for spelling ("en_US").
    QString spellingLanguage = QStringLiteral("en_US");
    /// Where clicked http, https and mailto links open; none: the desktop.
    LinkOpener* linkOpener = nullptr;
    /// Where the request names of the configuration's bus are observed and
    /// the editor's announcements posted; none turns the bus off. Must
    /// outlive the editor.
    velmomarkdown::CommandBus* commandBus = nullptr;
    /// The documents whose scroll offset and undo history survive; none: all.
    std::optional<QSet<QString>> retainedScrollDocumentIds;
    /// How many documents left keep their own laid-out text edit, so that
    /// switching back to one is quick; 0 keeps only their styled text (one
    /// text edit for the editor's life). With more, `textEdit()` changes on a
    /// document switch (`textEditChanged`).
    int keptDocumentLayouts = 0;
};

} // namespace velm
