#pragma once

class QString;
class QStringView;
class QTextDocument;

namespace velm {

class MarkdownEditorCoordinator;
struct MarkdownDisplayForm;

/// How the editor shows a large note: its start at once, read-only, while
/// its document is prepared off the GUI thread; the prepared document then
/// replaces it and, when its styling needs services of this thread, is
/// styled in slices. Main thread only.
class MarkdownLargeNoteLoader {
public:
    explicit MarkdownLargeNoteLoader(MarkdownEditorCoordinator& editor) : m_c(editor) {}

    /// Shows the start of `display` and prepares all of it.
    void prepare(const QString& display);
    /// Shows the start of `stored` and prepares all of it, converted to its
    /// shown form on the worker too.
    void prepareStored(const QString& stored);
    /// Prepares the note again (the configuration changed meanwhile).
    void startPreparing();
    /// Takes the prepared document, or holds it while the text edit is out
    /// of sight in a window on screen.
    void install(QTextDocument* document, const MarkdownDisplayForm& form, bool styled);
    /// The text edit is shown: the note waiting for it is prepared, or the
    /// document held is taken.
    void shown();
    void cancel();
    void styleNextSlice();
    /// Styles the next slice once the events waiting now are handled.
    void queueSlice();
    /// Before an edit inserts `replacement`: a large one puts the shown
    /// document on the lazy layout, which lays out only what shows.
    void layOutLazilyFor(QStringView replacement);

private:
    void showStart(const QString& start);
    /// Lays out the next blocks of the held document's first screen; takes
    /// the document once they fill it.
    void layOutAhead();
    void queueLayingAhead();
    void dropHeld();
    /// Out of sight in a window on screen, or hidden in one not shown yet:
    /// another pane's editor, say. A note is neither prepared nor taken
    /// there until it shows.
    bool outOfSight() const;

    MarkdownEditorCoordinator& m_c;
};

} // namespace velm
