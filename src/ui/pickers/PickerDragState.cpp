/*
 * Finds the option under a pointer by a linear search through the recorded row frames and
 * remembers it as the highlight, with a signal for those who draw it.
 */
#include "ui/pickers/PickerDragState.h"

namespace velm {

void PickerDragState::reset()
{
    m_highlighted = QVariant();
    m_rowFrames = {};
    emit highlightedOptionChanged(m_highlighted);
}

std::optional<QVariant> PickerDragState::optionAt(QPointF point) const
{
    for (const auto& [option, frame] : m_rowFrames) {
        if (frame.contains(point))
            return option;
    }
    return std::nullopt;
}

void PickerDragState::updateHighlight(std::optional<QPointF> point)
{
    const QVariant next = point ? optionAt(*point).value_or(QVariant()) : QVariant();
    // Two invalid values count as equal, so moving between empty spots stays silent; going from an
    // option to none differs in validity and is announced.
    if (next.isValid() == m_highlighted.isValid() && (!next.isValid() || next == m_highlighted))
        return;
    m_highlighted = next;
    emit highlightedOptionChanged(m_highlighted);
}

void PickerDragState::setRowFrame(const QVariant& option, const QRectF& frame)
{
    // Updating in place keeps the entry's position, which decides who wins when frames overlap.
    for (auto& entry : m_rowFrames) {
        if (entry.first == option) {
            entry.second = frame;
            return;
        }
    }
    m_rowFrames.append({option, frame});
}

void PickerDragState::removeRowFrame(const QVariant& option)
{
    m_rowFrames.removeIf([&](const auto& entry) { return entry.first == option; });
}

} // namespace velm
