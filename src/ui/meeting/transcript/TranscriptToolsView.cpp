/*
 * Keeps a copy of the query and open state, and signals the owner when the field changes them.
 * Edits and focus changes go through `syncSearchOpen`, which emits only on a real change, while
 * `setState` brings the owner's values in. Assigning speakers first closes the search, then emits
 * its request.
 */
#include "ui/meeting/transcript/TranscriptToolsView.h"

#include "ui/kit/ExpandingSearchField.h"
#include "ui/kit/GlassIconButton.h"
#include "ui/text/PlainInputField.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>

#include <algorithm>

namespace velm {

TranscriptToolsView::TranscriptToolsView(QWidget* parent)
    : WidgetBase(parent), m_field(new ExpandingSearchField(tr("Search transcript or speakers"), 240, this)),
      m_assign(new GlassIconButton(QStringLiteral("person.2.fill"), tr("Assign speakers"),
                                   GlassIconButton::LabelEdge::none, this))
{
    setFixedHeight(kHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addStretch(1);
    layout->addWidget(m_field);
    layout->addWidget(m_assign);
    m_assign->setToolTip(tr("Assign speakers"));
    m_assign->setAccessibleName(tr("Assign speakers"));
    auto* dim = new QGraphicsOpacityEffect(m_assign);
    m_assign->setGraphicsEffect(dim);
    connect(m_assign, &GlassIconButton::clicked, this, &TranscriptToolsView::assignSpeakers);
    connect(m_field->lineEdit(), &PlainInputField::valueChanged, this, [this](const QString& text) {
        // Stored before the signal, so a listener that answers with `setState` and the same text
        // does not write to the field again.
        m_searchText = text;
        emit searchTextEdited(text);
        syncSearchOpen();
    });
    connect(m_field->lineEdit(), &PlainInputField::focusedChanged, this, [this] { syncSearchOpen(); });
    // Comes last because `setState` uses the opacity effect installed above.
    setState({}, false, {}, false);
}

bool TranscriptToolsView::fieldFocused() const
{
    return m_field->lineEdit()->isFocused();
}

void TranscriptToolsView::setState(const QString& searchText, bool searchOpen,
                                   const std::vector<MeetingTranscriptSegment>& segments, bool readOnly)
{
    m_searchOpen = searchOpen;
    if (searchText != m_searchText) {
        // Decided before `m_searchText` is overwritten, as it needs the old text. A focused field
        // is left expanded, since the reader may go on typing.
        const bool emptiedFromOutside = searchText.isEmpty() && !m_searchText.isEmpty() && !fieldFocused();
        m_searchText = searchText;
        m_field->setText(searchText);
        // A field emptied from outside goes back to its collapsed look.
        if (emptiedFromOutside)
            m_field->collapse();
        syncSearchOpen();
    }
    // One block with a speaker index of 0 or more is enough; a transcript with only negative
    // indices, or no blocks, disables the button.
    m_canAssign = !readOnly && std::any_of(segments.begin(), segments.end(), [](const MeetingTranscriptSegment& s) {
        return s.speaker.index >= 0;
    });
    m_assign->setEnabled(m_canAssign);
    // Only a dimmed button is drawn through the effect.
    auto* dim = static_cast<QGraphicsOpacityEffect*>(m_assign->graphicsEffect());
    dim->setOpacity(m_canAssign ? 1.0 : 0.45);
    dim->setEnabled(!m_canAssign);
}

void TranscriptToolsView::syncSearchOpen()
{
    const bool open = fieldFocused() || !m_searchText.isEmpty();
    if (open == m_searchOpen)
        return;
    m_searchOpen = open;
    emit searchOpenChanged(open);
}

void TranscriptToolsView::closeSearch()
{
    // The field may still report focus after this call, so `syncSearchOpen` could find the search
    // open; the state is therefore closed directly below.
    m_field->setFocused(false);
    if (!m_searchText.isEmpty()) {
        m_searchText.clear();
        m_field->setText({});
        m_field->collapse();
        emit searchTextEdited({});
    }
    // The focus leaves on a later turn; the search closes with the text now.
    if (m_searchOpen) {
        m_searchOpen = false;
        emit searchOpenChanged(false);
    }
}

void TranscriptToolsView::assignSpeakers()
{
    // The method is public, so a disabled button alone does not keep calls out.
    if (!m_canAssign)
        return;
    closeSearch();
    emit assignSpeakersRequested();
}

} // namespace velm
