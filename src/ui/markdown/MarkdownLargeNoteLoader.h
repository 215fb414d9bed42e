#pragma once

class QString;
class QTextDocument;

namespace velm {

class MarkdownEditorCoordinator;

/// How the editor shows a large note: its start at once, read-only, while
/// its document is prepared off the GUI thread; the prepared document then
/// replaces it and, when its styling needs services of this thread, is
/// styled in slices. Main thread only.
class MarkdownLargeNoteLoader {
public:
    explicit MarkdownLargeNoteLoader(MarkdownEditorCoordinator& editor) : m_c(editor) {}

    /// Shows the start of `display` and prepares all of it.
    void prepare(const QString& display);
    /// Prepares the note again (the configuration changed meanwhile).
    void startPreparing();
    void install(QTextDocument* document);
    void cancel();
    void styleNextSlice();
    /// Styles the next slice once the events waiting now are handled.
    void queueSlice();

private:
    MarkdownEditorCoordinator& m_c;
};

} // namespace velm
