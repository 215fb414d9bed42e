#pragma once

#include "ui/kit/KitButtonAccessible.h"

namespace velm {

/// Registers the interface of the toolbar's two menu buttons; the toolbar
/// calls it before it builds them.
void registerMeetingMenuButtonAccessibility();

/// The template and "More" buttons as assistive technologies see them: push
/// buttons that open a pop-up menu, expanded while it is open.
class MeetingMenuButtonAccessible : public KitButtonAccessible {
public:
    MeetingMenuButtonAccessible(QAbstractButton* button, bool (*menuOpen)(const QAbstractButton*));

    QAccessible::State state() const override;

private:
    bool (*m_menuOpen)(const QAbstractButton*);
};

} // namespace velm
