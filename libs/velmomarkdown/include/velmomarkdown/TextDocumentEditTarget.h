#pragma once

#include "velmomarkdown/EditTarget.h"

#include <QTextCursor>

#include <functional>

class QTextDocument;

namespace velmomarkdown {

/// The editing rules on a QTextDocument, as the editor view holds its text.
/// The text is the document's raw text with its paragraph separators read
/// as line feeds, so that offsets are those of the stored text; a carriage
/// return would become a block break in the document, so texts given to it
/// carry line feeds only. The selection is a cursor of the document and so
/// follows edits made elsewhere. Main thread only.
class TextDocumentEditTarget final : public EditTarget {
public:
    /// `mayChange` answers the change question; none allows every change.
    explicit TextDocumentEditTarget(QTextDocument& document,
                                    std::function<bool(TextRange, const QString&)> mayChange = {});

    QString text() const override;
    bool mayReplace(TextRange range, const QString& replacement) override;
    void replace(TextRange range, const QString& replacement) override;
    TextRange selection() const override;
    void setSelection(TextRange range) override;

private:
    QTextDocument& m_document;
    std::function<bool(TextRange, const QString&)> m_mayChange;
    QTextCursor m_selection;
};

} // namespace velmomarkdown
