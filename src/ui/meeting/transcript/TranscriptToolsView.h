#pragma once

#include "meeting/session/MeetingSession.h"

#include <QWidget>
#include "ui/kit/WidgetBase.h"

namespace velm {

class ExpandingSearchField;
class GlassIconButton;

/// The small bar over the transcript: the expanding search field and the
/// "Assign speakers" button. It keeps the meeting's search open while the
/// field has the focus or holds text, and reports edits and intents; the
/// query itself lives in the meeting's model. Main thread only.
class TranscriptToolsView : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kHeight = 28;

    explicit TranscriptToolsView(QWidget* parent = nullptr);

    /// The model's query, open state, transcript and read-only flag.
    void setState(const QString& searchText, bool searchOpen, const std::vector<MeetingTranscriptSegment>& segments,
                  bool readOnly);
    /// The model asks for the search to close.
    void closeSearch();
    void assignSpeakers();

    bool canAssignSpeakers() const { return m_canAssign; }
    ExpandingSearchField* searchField() const { return m_field; }
    GlassIconButton* assignButton() const { return m_assign; }

signals:
    void searchTextEdited(const QString& text);
    void searchOpenChanged(bool open);
    void assignSpeakersRequested();

private:
    void syncSearchOpen();
    bool fieldFocused() const;

    ExpandingSearchField* m_field;
    GlassIconButton* m_assign;
    QString m_searchText;
    bool m_searchOpen = false;
    bool m_canAssign = false;
};

} // namespace velm
