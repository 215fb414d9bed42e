#pragma once

#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QAbstractButton;
class QHBoxLayout;

namespace velm {

class VelmoPicker;
class WeeklyStatsModel;

/// The statistics panel at the top of the home page: the range picker, the
/// share button and four figure cards (three placeholders before the first
/// load). It loads its figures whenever it comes on screen.
class WeeklyStatsView : public WidgetBase {
    Q_OBJECT
public:
    explicit WeeklyStatsView(WeeklyStatsModel& model, QWidget* parent = nullptr);

    VelmoPicker* rangePicker() const { return m_range; }
    QAbstractButton* shareButton() const { return m_share; }
    /// The gear of the time-saved card, or of the first placeholder card.
    QAbstractButton* gearButton() const { return m_gear; }
    /// The figures loaded off the main thread are on the cards.
    bool showsFigures() const;
    /// The value and title of each card, in order (for tests and accessibility).
    QList<QPair<QString, QString>> cardTexts() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuildCards();

    WeeklyStatsModel& m_model;
    VelmoPicker* m_range;
    QAbstractButton* m_share;
    QAbstractButton* m_gear = nullptr;
    QHBoxLayout* m_cards;
};

} // namespace velm
