#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTextEdit>

class QTextDocument;

namespace velm {

class MarkdownTextEdit;
class MeetingNotesEditor;
class MeetingViewModel;

/// Marks the words of the search a meeting was opened from (the view
/// model's `foundWords`) in the notes editors of its window, as the row and
/// the transcript mark them; they follow the text as it is loaded or edited
/// and go when the window shows another meeting. Main thread only.
class MeetingFoundWordsMarks final : public QObject {
    Q_OBJECT
public:
    explicit MeetingFoundWordsMarks(MeetingViewModel& model, QObject* parent = nullptr);

    /// Marks the editor's text, and that of each text edit it is given later.
    void follow(MeetingNotesEditor& editor);

    /// The marks of `words` in `document`'s text.
    static QList<QTextEdit::ExtraSelection> marks(QTextDocument& document, const QString& words);

private:
    void follow(MarkdownTextEdit* edit);
    void markSoon();
    void markAll();

    MeetingViewModel& m_model;
    QList<QPointer<MarkdownTextEdit>> m_edits;
    bool m_pending = false;
};

} // namespace velm
