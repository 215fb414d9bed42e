#pragma once

#include "database/RecordingFilters.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <optional>
#include "ui/kit/WidgetBase.h"

class QVBoxLayout;

namespace velm {

/// One completion of the suggestion popup: its label at 13 points, its
/// detail at 12 in the secondary colour, on a faint rounded fill while
/// hovered. A push button to assistive technologies, named by its label.
class MeetingSuggestionRow : public ButtonBase {
    Q_OBJECT
public:
    MeetingSuggestionRow(MeetingSearchSuggestion suggestion, QWidget* parent = nullptr);

    const MeetingSearchSuggestion& suggestion() const { return m_suggestion; }
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return m_highlighted; }
    QSize sizeHint() const override;

signals:
    void hoveredChanged(bool hovered);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    MeetingSearchSuggestion m_suggestion;
    bool m_highlighted = false;
};

/// The completions under the meetings search, a child of the page: at most
/// eight rows, 280 points wide, on a rounded panel with a soft shadow. The
/// row under the pointer is marked until the pointer leaves it. Main thread
/// only.
class MeetingSuggestionPopup : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kWidth = 280;
    static constexpr int kShadowMargin = 16;

    explicit MeetingSuggestionPopup(QWidget* parent = nullptr);

    /// Shows the suggestions (at most eight), or hides when there are none.
    void setSuggestions(const QList<MeetingSearchSuggestion>& suggestions);
    const QList<MeetingSearchSuggestion>& suggestions() const { return m_suggestions; }
    QList<MeetingSuggestionRow*> rows() const { return m_rows; }
    const std::optional<MeetingSearchSuggestion>& hoveredSuggestion() const { return m_hovered; }
    void setHoveredForPreview(int index);

signals:
    void suggestionChosen(const MeetingSearchSuggestion& suggestion);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setHovered(const std::optional<MeetingSearchSuggestion>& suggestion);

    QList<MeetingSearchSuggestion> m_suggestions;
    QList<MeetingSuggestionRow*> m_rows;
    QVBoxLayout* m_stack;
    std::optional<MeetingSearchSuggestion> m_hovered;
};

} // namespace velm
