#pragma once

#include <QString>

#include <optional>

namespace velm {

class MarkdownEditorCoordinator;
struct ParkedDocument;

/// Leaving and showing documents: the document left is parked, styled,
/// with its caret, links and parse (and, when documents keep their text
/// edits, laid out in its own edit); one shown again whose stored text did
/// not change meanwhile comes back as it was. Main thread only.
class MarkdownDocumentSwitcher {
public:
    explicit MarkdownDocumentSwitcher(MarkdownEditorCoordinator& editor) : m_c(editor) {}

    void park(const QString& documentKey);
    bool switchTo(const std::optional<QString>& leftKey, const QString& documentKey, const QString& stored);
    /// Drops the parked documents with text edits beyond the kept number, oldest first.
    void trimKeptLayouts();

private:
    ParkedDocument stashShownDocument();
    void restoreParkedState(ParkedDocument& parked);

    MarkdownEditorCoordinator& m_c;
};

} // namespace velm
