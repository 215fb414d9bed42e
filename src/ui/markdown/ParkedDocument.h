#pragma once

#include "ui/markdown/ParsedMarkdown.h"

#include "velmomarkdown/TextRange.h"
#include "velmomarkdown/WikiLinkService.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QTextDocument>

#include <memory>

namespace velm {

class MarkdownTextEdit;

/// A parked document's own text edit; when it goes, the edit goes later
/// with the document (its child by then) inside.
class KeptTextEdit {
public:
    KeptTextEdit() = default;
    explicit KeptTextEdit(MarkdownTextEdit* edit);
    KeptTextEdit(KeptTextEdit&& other) noexcept;
    KeptTextEdit& operator=(KeptTextEdit&& other) noexcept;
    KeptTextEdit(const KeptTextEdit&) = delete;
    KeptTextEdit& operator=(const KeptTextEdit&) = delete;
    ~KeptTextEdit() { discard(); }
    MarkdownTextEdit* get() const;
    /// Hands the edit over, no longer to be discarded.
    MarkdownTextEdit* take();

private:
    void discard();
    QPointer<MarkdownTextEdit> m_edit;
};

/// A styled document left, with what the editor knew of it when it left.
struct ParkedDocument {
    // Without a kept text edit the document is ours; with one it is the edit's child.
    std::unique_ptr<QTextDocument> document;
    KeptTextEdit edit;
    QString shown;
    QString stored;
    velmomarkdown::WikiLinkService::LinkMap links;
    QSet<int> active;
    int fenceCount = 0;
    int styledWidth = -1;
    velmomarkdown::TextRange selection;
    ParsedMarkdownCache parsed;
    quint64 parkedAt = 0;
    /// False for a note left before its document was prepared or wholly
    /// styled: it is formatted again when shown.
    bool complete = true;
};

} // namespace velm
