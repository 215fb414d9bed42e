/*
 * Builds a popup that narrows the installed applications as the user types and emits `selected`
 * with the one picked. Showing it focuses the field, asks the source for a refresh if it has
 * nothing yet, and loads. A load keeps in m_apps the applications that resolve to a destination
 * outside the excluded ids; refiltering passes those matching the field's text to the model and
 * chooses which of three stacked pages shows. The source's change signal runs the load again, so
 * late results fill the open popup. Source and destinations are held by reference and must outlive
 * it.
 */
#include "ui/meeting/share/ShareAppSearch.h"

#include "meeting/share/MeetingNoteDestination.h"
#include "ui/activation/ActivationAppSource.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/kit/ThinScrollBar.h"
#include "ui/meeting/MeetingStyle.h"
#include "ui/meeting/share/ShareAppSearchModel.h"
#include "ui/meeting/share/ShareAppSearchRowDelegate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QProgressBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

/// The search field's row: 34 points high, a faint rounded fill.
class SearchFieldRow : public WidgetBase {
public:
    using WidgetBase::WidgetBase;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = colorSchemeOf(palette()) == ColorScheme::dark ? QColor(Qt::white) : QColor(Qt::black);
        fill.setAlphaF(0.07f);
        painter.fillPath(continuousRoundedRect(QRectF(rect()), 8), fill);
    }
};

// The last argument is the pixel ratio, fixed at 2 here, while the magnifying glass is drawn at
// the widget's own ratio.
QIcon tinted(const QString& symbol, const QColor& color)
{
    return QIcon(QPixmap::fromImage(SymbolIcons::image(symbol, 14, color, 2)));
}

} // namespace

// The closing refilter() runs with m_apps still empty, so a new popup starts on the progress page
// with the clear button hidden.
ShareAppSearch::ShareAppSearch(ActivationAppSource& source, const MeetingNoteApps& destinations,
                               QSet<QString> excludedIds, QWidget* parent)
    : WidgetBase(parent, Qt::Popup), m_source(source), m_destinations(destinations), m_excluded(std::move(excludedIds)),
      m_glass(new QLabel), m_field(new QLineEdit), m_clear(new QToolButton), m_results(new QStackedWidget),
      m_progress(new QProgressBar), m_empty(new QLabel), m_list(new QListView), m_model(new ShareAppSearchModel(this))
{
    setObjectName(QStringLiteral("MeetingShareAppSearch"));
    setAccessibleName(tr("Search apps"));
    setFixedSize(kWidth, kHeight);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);

    auto* fieldRow = new SearchFieldRow;
    fieldRow->setFixedHeight(34);
    auto* row = new QHBoxLayout(fieldRow);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(7);
    row->addWidget(m_glass);
    m_field->setFrame(false);
    m_field->setPlaceholderText(tr("Search apps"));
    m_field->setAccessibleName(tr("Search apps"));
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette fieldPalette = m_field->palette();
    // A transparent base lets the rounded fill of the row behind the field show through.
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(fieldPalette);
    row->addWidget(m_field, 1);
    // m_clear is declared as QAbstractButton, which has no auto-raise; the cast holds because the
    // initializer list creates a QToolButton.
    static_cast<QToolButton*>(m_clear)->setAutoRaise(true);
    m_clear->setAccessibleName(tr("Clear search"));
    m_clear->setCursor(Qt::ArrowCursor);
    m_clear->hide();
    row->addWidget(m_clear);
    column->addWidget(fieldRow);

    // An empty range of 0 to 0 turns the bar into a busy indicator without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(60, 6);
    auto* progressPage = new QWidget;
    auto* progressLayout = new QVBoxLayout(progressPage);
    progressLayout->addWidget(m_progress, 0, Qt::AlignCenter);
    // This page must be added first: refilter() and showsProgress() address it as index 0.
    m_results->addWidget(progressPage);

    m_empty->setText(tr("No apps found"));
    QFont small = m_empty->font();
    small.setPixelSize(12);
    m_empty->setFont(small);
    m_empty->setAlignment(Qt::AlignCenter);
    m_results->addWidget(m_empty);

    m_list->setModel(m_model);
    m_list->setItemDelegate(new ShareAppSearchRowDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_list->setSpacing(1);
    // Holds because the delegate gives every row the same height; rows of differing heights would
    // be laid out wrongly.
    m_list->setUniformItemSizes(true);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setVerticalScrollBar(new ThinScrollBar(m_list)); // the card's own thin bar, no trough or arrows
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // The keyboard stays with the search field, so typing goes on after a click in the list and
    // Return reaches selectFirstMatch().
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAccessibleName(tr("Apps"));
    m_results->addWidget(m_list);
    column->addWidget(m_results, 1);

    connect(m_field, &QLineEdit::textChanged, this, [this] { refilter(); });
    connect(m_field, &QLineEdit::returnPressed, this, &ShareAppSearch::selectFirstMatch);
    // Clearing the field emits textChanged, so this also refilters and hides the button again.
    connect(m_clear, &QAbstractButton::clicked, m_field, &QLineEdit::clear);
    connect(m_list, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && index.row() < m_model->apps().size())
            emit selected(m_model->apps().at(index.row()));
    });
    connect(&m_source, &ActivationAppSource::appsChanged, this, &ShareAppSearch::load);
    tintSymbols();
    refilter();
}

// Renders the symbols and the empty label's text in the current scheme's colours. They are fixed
// when made, so changeEvent() calls this again on a palette change; only child widgets are altered
// here, which does not bring that event back to the popup.
void ShareAppSearch::tintSymbols()
{
    const ColorScheme scheme = colorSchemeOf(palette());
    const QColor secondary = MeetingStyle::color(MeetingStyle::Color::secondaryText, scheme);
    const QColor tertiary = MeetingStyle::color(MeetingStyle::Color::tertiaryText, scheme);
    m_glass->setPixmap(
        QPixmap::fromImage(SymbolIcons::image(QStringLiteral("magnifyingglass"), 14, secondary, devicePixelRatioF())));
    m_clear->setIcon(tinted(QStringLiteral("xmark.circle.fill"), tertiary));
    QPalette emptyPalette;
    emptyPalette.setColor(QPalette::WindowText, secondary);
    m_empty->setPalette(emptyPalette);
}

void ShareAppSearch::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        tintSymbols();
    QWidget::changeEvent(event);
}

ShareAppSearch::~ShareAppSearch() = default;

// An empty query keeps the whole list. Otherwise "RIT" keeps an application shown as "Writer",
// since the match may lie anywhere in the name.
QList<ActivationApp> ShareAppSearch::filter(const QList<ActivationApp>& apps, const QString& query)
{
    if (query.isEmpty())
        return apps;
    QList<ActivationApp> kept;
    for (const ActivationApp& app : apps) {
        // The same fallback as the model's display role, so the query is matched against the text
        // the user sees.
        const QString& shown = app.displayName.isEmpty() ? app.name : app.displayName;
        if (shown.contains(query, Qt::CaseInsensitive))
            kept.append(app);
    }
    return kept;
}

QList<ActivationApp> ShareAppSearch::filteredApps() const
{
    return m_model->apps();
}

bool ShareAppSearch::showsProgress() const
{
    return m_results->currentIndex() == 0;
}

bool ShareAppSearch::showsNoResults() const
{
    return m_results->currentWidget() == m_empty;
}

// Picks from the filtered rows in their shown order; with no match Return does nothing and the
// popup stays open.
void ShareAppSearch::selectFirstMatch()
{
    const QList<ActivationApp>& matches = m_model->apps();
    if (!matches.isEmpty())
        emit selected(matches.first());
}

void ShareAppSearch::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The field has the focus before anything is loaded.
    m_field->setFocus(Qt::PopupFocusReason);
    if (m_source.apps().isEmpty())
        m_source.refresh();
    // Runs even right after a refresh was asked for: applications already there appear at once,
    // otherwise the progress page stands until appsChanged.
    load();
}

void ShareAppSearch::load()
{
    QList<ActivationApp> offered;
    for (const ActivationApp& app : m_source.apps()) {
        // The search row passes no category here, just as ShareDestinationRow::searchChose() does,
        // so an application offered here is looked up the same way when chosen.
        const auto destination = m_destinations.destination(app.name, app.desktopFilePath, std::nullopt);
        if (destination && !m_excluded.contains(destination->id))
            offered.append(app);
    }
    m_apps = std::move(offered);
    refilter();
}

// Brings the clear button, model and page in line with m_apps and the field's text. It must run
// after a change to either.
void ShareAppSearch::refilter()
{
    m_clear->setVisible(!m_field->text().isEmpty());
    // An empty m_apps means progress, whatever the query; the "No apps found" page needs
    // applications on offer and a query that matches none.
    if (m_apps.isEmpty()) {
        m_model->setApps({});
        m_results->setCurrentIndex(0);
        return;
    }
    m_model->setApps(filter(m_apps, m_field->text()));
    m_results->setCurrentWidget(m_model->apps().isEmpty() ? static_cast<QWidget*>(m_empty) : m_list);
}

void ShareAppSearch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    painter.fillRect(rect(), dark ? QColor(0x2C, 0x2C, 0x2E) : QColor(0xFA, 0xFA, 0xFA));
    QColor hairline = dark ? QColor(255, 255, 255, 31) : QColor(0, 0, 0, 26);
    painter.setPen(hairline);
    // The half-point inset centres the one-point pen on the pixels: a 280-point width is stroked
    // from 0.5 to 279.5, inside the widget.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace velm
