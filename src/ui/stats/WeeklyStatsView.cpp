/*
 * Builds the statistics panel: a header with the range picker and the share button above a row of
 * figure cards. The view keeps no figures of its own. The picker and the buttons call the model,
 * whose figuresChanged() runs rebuildCards(); that discards the old cards and makes new ones for
 * the current range. The gear button alone survives a rebuild and moves from card to card. Showing
 * the panel starts a load, and cards with zeros stand in while the model has no figures.
 */
#include "ui/stats/WeeklyStatsView.h"

#include "ui/kit/KitColors.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/pickers/PickerRows.h"
#include "ui/pickers/VelmoPicker.h"
#include "ui/stats/StatsFigures.h"
#include "ui/stats/WeeklyStatsModel.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

bool isDark(const QWidget* widget)
{
    return colorSchemeOf(widget->palette()) == ColorScheme::dark;
}

/// A bare symbol button in a fixed ink (the share button, the gear).
class SymbolButton final : public ButtonBase {
public:
    SymbolButton(QString symbol, qreal size, qreal darkAlpha, qreal lightAlpha, QWidget* parent)
        : ButtonBase(parent), m_symbol(std::move(symbol)), m_size(size), m_darkAlpha(darkAlpha),
          m_lightAlpha(lightAlpha)
    {
        setCursor(Qt::PointingHandCursor);
        // Leaves three pixels around the symbol on each side: the 11-pixel share mark gets a
        // 17-pixel button.
        setFixedSize(int(size) + 6, int(size) + 6);
        // Reached with Tab only, so a mouse click does not pull the keyboard focus here.
        setFocusPolicy(Qt::TabFocus);
        KitFocusRing::attach(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The scheme is looked up at each paint, so after a palette change a repaint is enough.
        const bool dark = isDark(this);
        const QColor ink =
            dark ? QColor::fromRgbF(1, 1, 1, float(m_darkAlpha)) : QColor::fromRgbF(0, 0, 0, float(m_lightAlpha));
        QPainter painter(this);
        const QRectF mark(QPointF(0, 0), QSizeF(m_size, m_size));
        // Moves the mark's centre onto the button's: for an 11-pixel mark in a 17-pixel button,
        // from 5.5 to 8.5, a shift of 3 each way.
        SymbolIcons::paint(painter, mark.translated(QRectF(rect()).center() - mark.center()), m_symbol, ink);
    }

private:
    QString m_symbol;
    qreal m_size;
    qreal m_darkAlpha;
    qreal m_lightAlpha;
};

/// One figure: the value over its title, with an optional accessory after the title.
class StatCard final : public WidgetBase {
public:
    StatCard(const QString& value, const QString& title, QWidget* accessory, QWidget* parent) : WidgetBase(parent)
    {
        setObjectName(QStringLiteral("StatCard"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        m_value = new QLabel(value, this);
        m_value->setObjectName(QStringLiteral("StatCardValue"));
        QFont valueFont = font();
        valueFont.setPixelSize(13);
        valueFont.setWeight(QFont::Medium);
        m_value->setFont(valueFont);
        column->addWidget(m_value);
        auto* titleRow = new QHBoxLayout;
        titleRow->setSpacing(3);
        m_title = new QLabel(title, this);
        m_title->setObjectName(QStringLiteral("StatCardTitle"));
        QFont titleFont = font();
        titleFont.setPixelSize(11);
        m_title->setFont(titleFont);
        titleRow->addWidget(m_title);
        if (accessory) {
            // The card now owns the accessory and deletes it with itself, so a caller that wants
            // to keep it must move it out first.
            accessory->setParent(this);
            titleRow->addWidget(accessory, 0, Qt::AlignVCenter);
        }
        // Takes up the spare width, which keeps the accessory right beside the title.
        titleRow->addStretch(1);
        column->addLayout(titleRow);
        // Joins both labels into one phrase for screen readers, such as "Total words: 0".
        setAccessibleName(title + QStringLiteral(": ") + value);
        recolour();
    }
    QString value() const { return m_value->text(); }
    QString title() const { return m_title->text(); }
    QLabel* titleLabel() const { return m_title; }
    // Sets the label colours by hand from the card's scheme; it runs at construction and again on
    // each palette change.
    void recolour()
    {
        const bool dark = isDark(this);
        QPalette valuePalette = m_value->palette();
        valuePalette.setColor(QPalette::WindowText,
                              dark ? QColor::fromRgbF(1, 1, 1, 0.9f) : QColor::fromRgbF(0, 0, 0, 0.9f));
        m_value->setPalette(valuePalette);
        QPalette titlePalette = m_title->palette();
        titlePalette.setColor(QPalette::WindowText,
                              readableSecondaryText(dark ? ColorScheme::dark : ColorScheme::light));
        m_title->setPalette(titlePalette);
    }

protected:
    void changeEvent(QEvent* event) override
    {
        QWidget::changeEvent(event);
        // The new palettes go to the labels, not to the card, so recolour() does not trigger
        // itself through this event.
        if (event->type() == QEvent::PaletteChange)
            recolour();
    }

private:
    QLabel* m_value;
    QLabel* m_title;
};

// The picker's options are booleans, true for all time and false for this week. As a free function
// it borrows the view's translation context.
QString rangeText(const QVariant& option)
{
    return option.toBool() ? WeeklyStatsView::tr("All time") : WeeklyStatsView::tr("This week");
}

} // namespace

WeeklyStatsView::WeeklyStatsView(WeeklyStatsModel& model, QWidget* parent) : WidgetBase(parent), m_model(model)
{
    setObjectName(QStringLiteral("WeeklyStatsView"));
    setAccessibleName(tr("Usage statistics"));
    // The height stays at what the layout asks for; spare vertical room in the page does not
    // stretch the panel.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* panel = new QVBoxLayout(this);
    panel->setContentsMargins(16, 16, 16, 16);
    panel->setSpacing(12);

    auto* header = new QHBoxLayout;
    m_range = new VelmoPicker(QStringLiteral("stats-range"), {QVariant(false), QVariant(true)},
                              QVariant(m_model.isAllTime()), this);
    m_range->setAccessibleName(tr("Statistics range"));
    // The same function words the closed label and the rows of the list, so the two agree.
    m_range->setLabelText(rangeText);
    m_range->rows().row = textRowPainter(rangeText);
    m_range->setPanelWidth(120);
    m_range->setPanelAlignment(Qt::AlignLeading);
    m_range->setLabelStyleOn(false);
    m_range->setSearchable(false);
    m_range->setSwallowsDismissalClicks(false);
    header->addWidget(m_range);
    header->addStretch(1);
    m_share = new SymbolButton(QStringLiteral("square.and.arrow.up"), 11, 0.35, 0.25, this);
    m_share->setObjectName(QStringLiteral("StatsShareButton"));
    m_share->setToolTip(tr("Share your stats"));
    m_share->setAccessibleName(tr("Share your stats"));
    header->addWidget(m_share);
    panel->addLayout(header);

    m_cards = new QHBoxLayout;
    m_cards->setSpacing(16);
    panel->addLayout(m_cards);

    connect(m_range, &VelmoPicker::selectionChanged, this,
            [this](const QVariant& selection) { m_model.setAllTime(selection.toBool()); });
    connect(m_share, &QAbstractButton::clicked, &m_model, &WeeklyStatsModel::share);
    connect(&m_model, &WeeklyStatsModel::figuresChanged, this, &WeeklyStatsView::rebuildCards);
    // The model may have loaded before this view existed, and no signal would come for that, so
    // the first cards are built here.
    rebuildCards();
}

QList<QPair<QString, QString>> WeeklyStatsView::cardTexts() const
{
    QList<QPair<QString, QString>> texts;
    // StatCard has no Q_OBJECT macro, so qobject_cast is not available for it and dynamic_cast
    // picks out the cards.
    for (int i = 0; i < m_cards->count(); ++i)
        if (auto* card = dynamic_cast<StatCard*>(m_cards->itemAt(i)->widget()))
            texts.append({card->value(), card->title()});
    return texts;
}

bool WeeklyStatsView::showsFigures() const
{
    return m_model.currentStats().has_value();
}

void WeeklyStatsView::rebuildCards()
{
    // Follows a range set on the model from elsewhere. Should the picker report this selection
    // back, setAllTime() sees an equal value and returns, so no loop arises.
    if (m_range->selection().toBool() != m_model.isAllTime())
        m_range->setSelection(m_model.isAllTime());
    // One gear for the panel's life: it moves to the card it belongs to now,
    // and keeps the focus (and its ring) when the figures arrive under it.
    const bool gearFocused = m_gear && m_gear->hasFocus();
    // Focus and ring are read before the gear changes parent, because setParent() hides a widget
    // and a hidden one loses the focus.
    const KitFocusRing* ring = m_gear ? KitFocusRing::of(m_gear) : nullptr;
    const bool ringShown = gearFocused && ring && ring->isShown();
    if (m_gear) {
        // Must come before the cards are deleted below: the gear is a child of its card and would
        // be destroyed with it.
        m_gear->setParent(this);
    } else {
        m_gear = new SymbolButton(QStringLiteral("gearshape.fill"), 10, 0.5, 0.5, this);
        m_gear->setObjectName(QStringLiteral("StatsTypingTestButton"));
        m_gear->setAccessibleName(tr("Test your typing speed"));
        // Connected only where the gear is created; doing it on each rebuild would make one click
        // open the test several times.
        connect(m_gear, &QAbstractButton::clicked, &m_model, &WeeklyStatsModel::openTypingTest);
    }
    // takeAt() gives back the layout item, which does not own its widget, so both are deleted.
    while (QLayoutItem* item = m_cards->takeAt(0)) {
        delete item->widget();
        delete item;
    }

    const std::optional<RecordingStats>& current = m_model.currentStats();
    const bool allTime = m_model.isAllTime();
    const auto add = [this](const QString& value, const QString& title, QWidget* accessory, const QString& tooltip) {
        auto* card = new StatCard(value, title, accessory, this);
        // Qt falls back to the parent's tooltip for a child without one. With the text on the
        // title label alone, it does not appear over the gear.
        if (accessory)
            card->titleLabel()->setToolTip(tooltip);
        else
            card->setToolTip(tooltip);
        // Equal stretch shares the row evenly, whether three or four cards are in it.
        m_cards->addWidget(card, 1);
        // A child added to a parent already on screen stays hidden until it is shown; before the
        // first show, the parent's own show brings the cards up.
        if (isVisible())
            card->show();
    };
    // Without figures there are three cards and the gear sits beside the average speed; with
    // figures there are four and it sits beside the time saved. Exactly one card takes the gear in
    // either case.
    if (!current) {
        add(stats::averageSpeedText(0), tr("Average speed"), m_gear, {});
        add(QStringLiteral("0"), tr("Total words"), nullptr, {});
        add(QStringLiteral("0"), tr("Apps used"), nullptr, {});
    } else {
        add(stats::averageSpeedText(current->averageWordsPerMinute), tr("Average speed"), nullptr,
            allTime ? tr("Your all-time average speaking speed")
                    : tr("The speed that you have been speaking at this week"));
        add(stats::wordCountText(current->totalWordsTranscribed, locale()), tr("Words"), nullptr, {});
        add(stats::appCountText(current->totalAppsUsed), tr("Apps used"), nullptr,
            allTime ? tr("Total apps you have ever dictated into")
                    : tr("The number of apps you have dictated into this week"));
        add(stats::timeSavedText(current->timeSaved), allTime ? tr("Saved all time") : tr("Saved this week"), m_gear,
            tr("Time saved by speaking instead of typing. Click the gear to test your typing speed."));
    }
    // Asked again on each rebuild, since the answer depends on the figures of the range now
    // chosen.
    m_share->setVisible(m_model.showsShareButton());
    // Cards made after the page would come last in the Tab order; the gear
    // follows the header instead, where it is read.
    QWidget::setTabOrder(m_share, m_gear);
    // The reason carries the ring's earlier state: Tab if it was showing, a neutral one if the
    // gear had focus without it.
    if (gearFocused)
        m_gear->setFocus(ringShown ? Qt::TabFocusReason : Qt::OtherFocusReason);
}

void WeeklyStatsView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 16, 16);
    // Both fills are partly transparent, black at 10% or white at 85%, so the background behind
    // the panel shows through.
    painter.fillPath(shape, isDark(this) ? QColor::fromRgbF(0, 0, 0, 0.1f) : QColor::fromRgbF(1, 1, 1, 0.85f));
}

void WeeklyStatsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each show asks for fresh figures; the cards keep their present content until the load is
    // applied, and also if it fails.
    m_model.load();
}

} // namespace velm
