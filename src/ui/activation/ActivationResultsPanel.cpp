/*
 * Builds the whole list once, in the constructor, and afterwards changes only the highlight. Each
 * row is paired with its button in m_buttons, which sets the keyboard order, finds buttons and
 * tells refreshHighlights what to repaint. Pointer events from the buttons and key actions from
 * the handler meet in m_focused and m_hovered, which the buttons query through the panel when they
 * paint. A click and a confirm both end in select, which turns the row into a signal. The key
 * actions work only once installKeyHandlers has run.
 */
#include "ui/activation/ActivationResultsPanel.h"

#include "ui/activation/ActivationSearchField.h"
#include "ui/activation/ActivationWebsiteIcon.h"
#include "ui/activation/SecondaryLabel.h"
#include "ui/content/InstalledAppIcon.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/ContinuousRoundedRect.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/SymbolIcons.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

// Derived from the widget's current palette at each call, so a symbol painted with it follows a
// palette change.
QColor secondaryOf(const QWidget* widget)
{
    QColor color = widget->palette().color(QPalette::WindowText);
    color.setAlphaF(0.55);
    return color;
}

QLabel* textLabel(const QString& text, int pixelSize, QWidget* parent, bool secondary = false)
{
    QLabel* label = secondary ? new SecondaryLabel(text, pixelSize, 0.55, parent) : new QLabel(text, parent);
    // SecondaryLabel takes its size and opacity in the constructor, so only the plain label is set
    // up here.
    if (!secondary) {
        label->setTextFormat(Qt::PlainText);
        QFont font = label->font();
        font.setPixelSize(pixelSize);
        label->setFont(font);
    }
    // Inside a row button: the text colour, not the button text's.
    label->setForegroundRole(QPalette::WindowText);
    // Lets the pointer through to the row button, so that hovering over or clicking the text
    // counts for the row.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

/// A system symbol in a 19-point frame.
class SymbolView final : public WidgetBase {
public:
    SymbolView(QString symbol, QWidget* parent) : WidgetBase(parent), m_symbol(std::move(symbol))
    {
        setFixedSize(19, 19);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The 12-point symbol is centred: 3.5 points on each side make up the 19-point frame.
        SymbolIcons::paint(painter, QRectF(3.5, 3.5, 12, 12), m_symbol, secondaryOf(this));
    }

private:
    QString m_symbol;
};

/// A row: its whole rectangle takes clicks; highlighted under the pointer
/// or the keyboard focus.
class PanelRowButton final : public ButtonBase {
public:
    PanelRowButton(ActivationResultsPanel& panel, ActivationPanelRow row, QWidget* parent)
        : ButtonBase(parent), m_panel(panel), m_row(std::move(row))
    {
        setAttribute(Qt::WA_Hover);
        // The keys that drive the list are pressed in the search field, so a click on a row must
        // not take the focus away from it.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        m_line = new QHBoxLayout(this);
        m_line->setContentsMargins(6, 6, 6, 6);
        m_line->setSpacing(8);
    }
    QHBoxLayout* line() const { return m_line; }
    // The row is as large as its laid-out content needs, and the constructor's content height is
    // added up from these hints.
    QSize sizeHint() const override { return m_line->sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Without a highlight nothing is painted here; the child widgets draw the row's content.
        if (!m_panel.isHighlighted(m_row))
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousRoundedRect(QRectF(rect()), 6),
                         forScheme(colorSchemeOf(palette()), blackAt(0.06), whiteAt(0.08)));
    }
    void enterEvent(QEnterEvent* event) override
    {
        QAbstractButton::enterEvent(event);
        m_panel.setHovered(m_row, true);
    }
    void leaveEvent(QEvent* event) override
    {
        QAbstractButton::leaveEvent(event);
        m_panel.setHovered(m_row, false);
    }

private:
    // A reference, so the button must not outlive the panel, in whose widget tree it lives.
    ActivationResultsPanel& m_panel;
    ActivationPanelRow m_row;
    QHBoxLayout* m_line;
};

} // namespace

ActivationResultsPanel::ActivationResultsPanel(Inputs inputs, ActivationArrowKeyHandler& handler,
                                               InstalledAppIconIndex& icons, FaviconFetcher* favicons, int width,
                                               QWidget* parent)
    : WidgetBase(parent), m_inputs(std::move(inputs)), m_handler(handler), m_icons(icons), m_favicons(favicons)
{
    setObjectName(QStringLiteral("ActivationResultsPanel"));
    setAccessibleName(tr("Search results"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows beyond the maximum height can still be reached with the wheel, although no bar is
    // shown.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto* body = new QWidget(scroll);
    body->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(0);

    const auto addCategories = [&] {
        addHeader(column, tr("Categories"));
        for (const ActivationCategory& category : std::as_const(m_inputs.filteredCategories))
            addRow(column, {ActivationPanelRow::Kind::category, category.id});
    };
    const auto addApps = [&](const QList<ActivationApp>& apps) {
        addHeader(column, tr("Apps"));
        for (const ActivationApp& app : apps)
            addRow(column, {ActivationPanelRow::Kind::app, app.name});
    };
    switch (m_inputs.searchState) {
    // Idle adds no rows, which leaves the key actions nothing to move to or confirm.
    case ActivationSearchState::idle: break;
    case ActivationSearchState::focused:
        addCategories();
        if (!m_inputs.topApps.isEmpty())
            addApps(m_inputs.topApps);
        break;
    case ActivationSearchState::searching:
        if (!m_inputs.filteredCategories.isEmpty())
            addCategories();
        if (!m_inputs.filteredApps.isEmpty())
            addApps(m_inputs.filteredApps);
        if (m_inputs.filteredCategories.isEmpty() && m_inputs.filteredApps.isEmpty()) {
            // This line is not entered in m_buttons, so it can be neither focused nor confirmed.
            m_noMatches = new QWidget(body);
            m_noMatches->setObjectName(QStringLiteral("ActivationNoMatches"));
            auto* line = new QHBoxLayout(m_noMatches);
            line->setContentsMargins(6, 6, 6, 6);
            line->setSpacing(8);
            line->addWidget(new SymbolView(QStringLiteral("magnifyingglass"), m_noMatches));
            QLabel* text = textLabel(noMatchesText(), 13, m_noMatches, true);
            // Otherwise the text's full width would be the label's minimum and a long search could
            // make the body wider than the panel.
            text->setMinimumWidth(1);
            // Of the 60 points taken off, 51 are fixed: 12 for the margins of the body, 12 for
            // those of the line, 19 for the symbol and 8 for the gap. A panel 300 wide leaves 240
            // for the text.
            text->setText(text->fontMetrics().elidedText(noMatchesText(), Qt::ElideRight, width - 60));
            line->addWidget(text, 1);
            // Keeps the full text for screen readers when the visible one is cut short.
            m_noMatches->setAccessibleName(noMatchesText());
            column->addWidget(m_noMatches);
        }
        break;
    case ActivationSearchState::urlDetected:
        // The row carries the normalised domain, so websiteSelected delivers the stored form and
        // not the text as typed.
        addRow(column, {ActivationPanelRow::Kind::website, queryDomain(m_inputs.searchText)});
        break;
    }
    scroll->setWidget(body);
    // Measured after the rows are in the column, since the height depends on them. Content 180
    // high gives a panel of 180; content 420 high gives 300 and scrolls.
    const int contentHeight = body->sizeHint().height();
    setFixedSize(width, std::min(contentHeight, kMaxHeight));
}

QString ActivationResultsPanel::noMatchesText() const
{
    return tr("No matches for \u201C%1\u201D").arg(m_inputs.searchText);
}

void ActivationResultsPanel::addHeader(QVBoxLayout* column, const QString& title)
{
    // The parent given here is temporary: addWidget moves the label to the widget that owns the
    // column.
    QLabel* header = textLabel(title, 11, this, true);
    QFont font = header->font();
    font.setWeight(QFont::Medium);
    header->setFont(font);
    header->setContentsMargins(6, 4, 6, 4);
    column->addWidget(header);
}

// A row holds only a text key, so what it shows is looked up in m_inputs: a category by id, an
// application by name. Rows enter m_buttons in the order of the calls, which thereby is the order
// the arrow keys follow.
void ActivationResultsPanel::addRow(QVBoxLayout* column, const ActivationPanelRow& row)
{
    auto* button = new PanelRowButton(*this, row, this);
    QHBoxLayout* line = button->line();
    QString accessible;
    switch (row.kind) {
    case ActivationPanelRow::Kind::category: {
        const ActivationCategory* category = nullptr;
        for (const ActivationCategory& candidate : std::as_const(m_inputs.filteredCategories))
            if (candidate.id == row.text)
                category = &candidate;
        if (!category)
            return;
        line->addWidget(new SymbolView(category->symbol, button));
        line->addWidget(textLabel(category->name(), 13, button));
        line->addStretch(1);
        QStringList names;
        // Matches against the full application list, not the filtered one, so a search doesn't
        // change a category's icons. The first four matches are shown.
        for (const ActivationApp& app : category->matchingApps(m_inputs.apps, m_inputs.catalogue).mid(0, 4))
            names << app.name;
        if (!names.isEmpty()) {
            auto* fanned = new OverlappingAppIcons(m_icons, names, 19, 0.55, button);
            fanned->setAttribute(Qt::WA_TransparentForMouseEvents);
            line->addWidget(fanned);
        } else {
            // Site icons stand in when no application matches, as for "ai-chat", which has no
            // catalogue categories. With a spacing of -6, icons 19 wide start 13 apart, so four of
            // them take 58 points instead of 76.
            auto* sites = new QHBoxLayout;
            sites->setSpacing(-6);
            for (const QString& site : category->sites.mid(0, 4)) {
                auto* icon = new ActivationWebsiteIcon(m_favicons, site, 19, button);
                icon->setAttribute(Qt::WA_TransparentForMouseEvents);
                sites->addWidget(icon);
            }
            line->addLayout(sites);
        }
        accessible = tr("Category %1").arg(category->name());
        break;
    }
    case ActivationPanelRow::Kind::app: {
        // Stays the stored name if no application has it.
        QString displayName = row.text;
        for (const ActivationApp& app : std::as_const(m_inputs.apps))
            if (app.name == row.text) {
                displayName = app.displayName;
                break;
            }
        auto* icon = new InstalledAppIcon(m_icons, row.text, button);
        icon->setFixedSize(19, 19);
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(icon);
        line->addWidget(textLabel(displayName, 13, button));
        line->addStretch(1);
        accessible = tr("App %1").arg(displayName);
        break;
    }
    case ActivationPanelRow::Kind::website: {
        auto* icon = new ActivationWebsiteIcon(m_favicons, row.text, 19, button);
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(icon);
        line->addWidget(textLabel(row.text, 13, button));
        line->addStretch(1);
        line->addWidget(textLabel(tr("Add website"), 12, button, true));
        accessible = tr("Add website %1").arg(row.text);
        break;
    }
    }
    button->setAccessibleName(accessible);
    // The row is captured by copy, because the argument is a temporary that is gone by the time of
    // a click.
    connect(button, &QAbstractButton::clicked, this, [this, row] { select(row); });
    column->addWidget(button);
    m_buttons.append({row, button});
}

QList<ActivationPanelRow> ActivationResultsPanel::rows() const
{
    QList<ActivationPanelRow> rows;
    for (const auto& [row, button] : m_buttons)
        rows.append(row);
    return rows;
}

QAbstractButton* ActivationResultsPanel::rowButton(const ActivationPanelRow& row) const
{
    for (const auto& [candidate, button] : m_buttons)
        if (candidate == row)
            return button;
    return nullptr;
}

void ActivationResultsPanel::installKeyHandlers()
{
    const QList<ActivationPanelRow> all = rows();
    // Focusing the first row at once lets Return choose it without an arrow key.
    m_focused = all.isEmpty() ? std::nullopt : std::optional(all.first());
    refreshHighlights();
    // The handler outlives this panel (the next panel replaces the actions),
    // so the actions check that the panel still exists.
    QPointer<ActivationResultsPanel> self(this);
    m_handler.onArrowDown = [self] {
        if (self)
            self->moveFocus(1);
    };
    m_handler.onArrowUp = [self] {
        if (self)
            self->moveFocus(-1);
    };
    m_handler.onConfirm = [self] {
        if (self)
            self->confirmSelection();
    };
    // Also drops an Escape action that was installed earlier.
    m_handler.onEscape = nullptr;
}

void ActivationResultsPanel::moveFocus(int step)
{
    const QList<ActivationPanelRow> all = rows();
    if (all.isEmpty())
        return;
    // Without a focused row, movement enters from the matching end. With five rows, Down starts at
    // -1 and lands on 0, while Up starts at 5 and lands on 4.
    qsizetype position = m_focused ? all.indexOf(*m_focused) : -1;
    if (position < 0)
        position = step > 0 ? -1 : all.size();
    // Clamped, not wrapped: Down on the last row and Up on the first stay where they are.
    position = std::clamp<qsizetype>(position + step, 0, all.size() - 1);
    m_focused = all.at(position);
    refreshHighlights();
}

void ActivationResultsPanel::confirmSelection()
{
    const QList<ActivationPanelRow> all = rows();
    // The focus is empty after the pointer has entered a row; the first row is then taken. An
    // empty list does nothing.
    if (m_focused)
        select(*m_focused);
    else if (!all.isEmpty())
        select(all.first());
}

void ActivationResultsPanel::select(const ActivationPanelRow& row)
{
    switch (row.kind) {
    case ActivationPanelRow::Kind::app: emit appSelected(row.text); break;
    case ActivationPanelRow::Kind::website: emit websiteSelected(row.text); break;
    case ActivationPanelRow::Kind::category:
        // A category is announced only if its id is among those of the snapshot.
        for (const ActivationCategory& category : std::as_const(m_inputs.filteredCategories))
            if (category.id == row.text) {
                emit categorySelected(category.id);
                return;
            }
        break;
    }
}

void ActivationResultsPanel::setHovered(const ActivationPanelRow& row, bool entered)
{
    if (entered) {
        m_hovered = row;
        // The pointer takes over from the keyboard, and leaving the row doesn't bring the old
        // focus back.
        m_focused.reset();
    } else {
        // Clears the hover whichever row is named. Between neighbouring rows this works because Qt
        // sends the leave of the old one before the enter of the new one.
        m_hovered.reset();
    }
    refreshHighlights();
}

void ActivationResultsPanel::refreshHighlights()
{
    for (const auto& [row, button] : std::as_const(m_buttons)) {
        // Each button is repainted, whatever changed, because it asks isHighlighted only while
        // painting.
        button->update();
        // An empty m_focused equals no row, so the property then becomes false everywhere. It
        // follows the keyboard focus alone, not the hover.
        if (m_focused == row)
            button->setProperty("keyboardFocus", true);
        else
            button->setProperty("keyboardFocus", false);
    }
}

} // namespace velm
