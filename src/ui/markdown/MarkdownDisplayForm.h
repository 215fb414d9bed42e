#pragma once

#include "velmomarkdown/EditorServices.h"
#include "velmomarkdown/WikiLinkService.h"

#include <QString>
#include <QTextOption>

#include <functional>
#include <memory>

namespace velm {

/// A stored note as the editor shows it: line breaks made line feeds, wiki
/// links by their titles, empty breaks where a long paragraph has no space
/// to break at; and what the editor needs to know of the whole of it. Made
/// from the text alone, so a note of megabytes is converted on the worker
/// that prepares its document. Any thread, with a title lookup that may be
/// asked there.
struct MarkdownDisplayForm {
    QString text;
    velmomarkdown::WikiLinkService::LinkMap links;
    QTextOption::WrapMode wrap = QTextOption::WrapAtWordBoundaryOrAnywhere;
    /// Code fence markers in `text`.
    int fenceCount = 0;

    /// `stored` as shown; `raw` shows the source as it is, links included.
    static MarkdownDisplayForm of(const QString& stored, bool raw,
                                  const std::shared_ptr<const velmomarkdown::WikiLinkResolver>& titles);

    /// Told of every conversion, on the thread making it, with the length
    /// of the text converted (for tests). Set while none runs.
    using ConversionObserver = std::function<void(qsizetype units)>;
    static void observeConversions(ConversionObserver observer);
};

/// `text` with every line break a line feed.
QString normalisedLineBreaks(QString text);
/// Code fence markers in `text`.
int fenceMarkerCount(const QString& text);

} // namespace velm
