#pragma once

#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QAbstractButton;
class QHBoxLayout;

namespace velm {

/// The header row of a vocabulary side sheet: a 44-point back button with
/// the "chevron.left" symbol (the pointing hand while hovered), the title in
/// the headline font centred between flexible spaces, and an optional
/// trailing widget; without one an invisible 44-point slot keeps the title
/// centred.
class SheetHeader : public WidgetBase {
    Q_OBJECT
public:
    SheetHeader(const QString& title, QWidget* trailing, QWidget* parent = nullptr);
    QAbstractButton* backButton() const { return m_back; }

signals:
    void backRequested();

private:
    QAbstractButton* m_back;
};

} // namespace velm
