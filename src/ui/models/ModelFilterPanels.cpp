/*
 * Draws and drives two filter popups by hand: one with a providers row above a list of quick
 * filters, the other a scrolling list of providers. Rows are not child widgets; rectangle
 * functions place them, and painting, hovering and clicking ask the same functions, so what is
 * drawn and what reacts stay aligned. A click works out the new selection through shared rule
 * functions, stores it, repaints and then emits a signal. The setters of the quick filter panel
 * store and repaint without emitting, so an outside update does not echo back.
 */
#include "ui/models/ModelFilterPanels.h"

#include "shell/AppTheme.h"
#include "ui/content/AppThemePreference.h"
#include "ui/content/ModelLogo.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/models/ModelLibraryPanelRules.h"
#include "ui/models/ModelLibraryStyle.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace velm {

namespace {

// Leaves the painter without a pen when it draws, so callers set their own pen before drawing
// text.
void paintRowHighlight(QPainter& painter, const QRectF& row, bool hovered, ColorScheme scheme)
{
    if (!hovered)
        return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(forScheme(scheme, blackAt(0.06), whiteAt(0.08)));
    painter.drawRoundedRect(row, 12, 12);
}

QColor primaryText(ColorScheme scheme)
{
    return forScheme(scheme, blackAt(0.85), whiteAt(0.9));
}

QColor secondaryText(ColorScheme scheme)
{
    return forScheme(scheme, blackAt(0.5), whiteAt(0.55));
}

/// A provider's logo as the catalogue's tiles draw it.
void paintProviderLogo(QPainter& painter, const QRectF& box, const IntelligenceProvider& provider, ColorScheme scheme)
{
    // ModelLogo::paint wants a Model, so a temporary cloud model carries the provider as both its
    // provider and its format.
    Model stand;
    stand.engine = EngineType::cloud;
    stand.provider = provider;
    stand.format = provider;
    ModelLogo::paint(painter, box, stand, provider, 5, false, AppThemePreference::shared().current(), scheme);
}

} // namespace

QuickFilterPanelContent::QuickFilterPanelContent(QSet<ModelQuickFilter> active, std::optional<QString> providerLabel,
                                                 std::function<void(QRectF)> onOpenProviders, QWidget* parent)
    : WidgetBase(parent), m_active(std::move(active)), m_providerLabel(std::move(providerLabel)),
      m_onOpenProviders(std::move(onOpenProviders))
{
    setObjectName(QStringLiteral("quickFilterPanelContent"));
    // Without tracking, Qt sends move events only while a button is held, and hovering would not
    // highlight rows.
    setMouseTracking(true);
    setFixedSize(sizeHint());
    // clickProviders later reads the row's rectangle back from this probe.
    m_providersRowProbe.attach(this, providersRowRect());
}

// Must agree with filterRowRect. With three filters there are four rows and four gaps: one on each
// side of the divider and two between the filters.
QSize QuickFilterPanelContent::sizeHint() const
{
    const int rows = 1 + int(allQuickFilters().size());
    // The divider takes 1 point plus 2 above and below it.
    return {kWidth, 2 * kInset + rows * kRowHeight + rows * kSpacing + 5};
}

QRect QuickFilterPanelContent::providersRowRect() const
{
    return {kInset, kInset, kWidth - 2 * kInset, kRowHeight};
}

// The offset steps over the providers row, a gap, the 5 points of the divider and another gap.
// Index 0 starts there, and each further filter sits one row plus one gap lower.
QRect QuickFilterPanelContent::filterRowRect(ModelQuickFilter filter) const
{
    const int index = int(allQuickFilters().indexOf(filter));
    const int top = kInset + kRowHeight + kSpacing + 5 + kSpacing + index * (kRowHeight + kSpacing);
    return {kInset, top, kWidth - 2 * kInset, kRowHeight};
}

// Emits nothing; activeFiltersChanged is left to clicks.
void QuickFilterPanelContent::setActiveFilters(const QSet<ModelQuickFilter>& active)
{
    if (m_active == active)
        return;
    m_active = active;
    update();
}

// An empty optional leaves the row with just its title and chevron.
void QuickFilterPanelContent::setProviderLabel(std::optional<QString> label)
{
    m_providerLabel = std::move(label);
    update();
}

// toggledQuickFilters has the last word on a click: if it hands back the same set, nothing is
// repainted or emitted. The new set is stored before the signal, so a slot that calls
// setActiveFilters with it returns early.
void QuickFilterPanelContent::clickFilter(ModelQuickFilter filter)
{
    const QSet<ModelQuickFilter> next = toggledQuickFilters(m_active, filter);
    if (next == m_active)
        return;
    m_active = next;
    update();
    emit activeFiltersChanged(m_active);
}

void QuickFilterPanelContent::clickProviders()
{
    // The probe may have no rectangle to give, and then the providers list is not opened.
    const std::optional<QRectF> row = m_providersRowProbe.read();
    if (!row || !m_onOpenProviders)
        return;
    m_onOpenProviders(*row);
}

// A point in a gap or on the divider matches no row and clears the highlight. Comparing with the
// stored hover avoids a repaint for every pixel the mouse moves within one row.
void QuickFilterPanelContent::hoverAt(QPoint position)
{
    std::optional<ModelQuickFilter> filter;
    for (ModelQuickFilter candidate : allQuickFilters()) {
        if (filterRowRect(candidate).contains(position))
            filter = candidate;
    }
    const bool providers = providersRowRect().contains(position);
    if (filter != m_hoveredFilter || providers != m_providersHovered) {
        m_hoveredFilter = filter;
        m_providersHovered = providers;
        update();
    }
}

void QuickFilterPanelContent::mouseMoveEvent(QMouseEvent* event)
{
    hoverAt(event->position().toPoint());
}

// No move event arrives once the pointer is outside, so the last highlight has to be cleared here.
void QuickFilterPanelContent::leaveEvent(QEvent*)
{
    m_hoveredFilter.reset();
    m_providersHovered = false;
    update();
}

void QuickFilterPanelContent::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The row under the pointer at release is the one that acts.
    const QPoint position = event->position().toPoint();
    if (providersRowRect().contains(position)) {
        clickProviders();
        return;
    }
    for (ModelQuickFilter filter : allQuickFilters()) {
        if (filterRowRect(filter).contains(position)) {
            clickFilter(filter);
            return;
        }
    }
}

void QuickFilterPanelContent::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(palette());

    // The conversion matters for the edges: QRect::right() and bottom() name the last pixel
    // inside, one less than the true edge that QRectF gives and the offsets below count from.
    const QRectF providers = QRectF(providersRowRect());
    paintRowHighlight(painter, providers, m_providersHovered, scheme);
    const QRectF label = providers.adjusted(6, 0, -6, 0);
    painter.setFont(library::font(font(), 13));
    painter.setPen(primaryText(scheme));
    painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeft, tr("Providers"));
    const QRectF chevron(label.right() - 11, label.center().y() - 5.5, 11, 11);
    SymbolIcons::paint(painter, chevron, QStringLiteral("chevron.right"), secondaryText(scheme));
    if (m_providerLabel) {
        painter.setFont(library::font(font(), 12));
        painter.setPen(secondaryText(scheme));
        // The value starts 70 points in, leaving room for the title, and ends 17 before the
        // label's right edge: 11 for the chevron and 6 of space. Longer text is elided to that
        // width.
        const QRectF value(label.left() + 70, label.top(), label.width() - 70 - 17, label.height());
        const QString shown = painter.fontMetrics().elidedText(*m_providerLabel, Qt::ElideRight, int(value.width()));
        painter.drawText(value, Qt::AlignVCenter | Qt::AlignRight, shown);
    }

    // The middle of the 5 points that sizeHint and filterRowRect reserve after the first gap.
    const qreal dividerY = providers.bottom() + kSpacing + 2.5;
    painter.setPen(QPen(forScheme(scheme, blackAt(0.1), whiteAt(0.1)), 1));
    painter.drawLine(QPointF(kInset + 6, dividerY), QPointF(kWidth - kInset - 6, dividerY));

    for (ModelQuickFilter filter : allQuickFilters()) {
        const QRectF row = QRectF(filterRowRect(filter));
        paintRowHighlight(painter, row, m_hoveredFilter == filter, scheme);
        const bool active = m_active.contains(filter);
        const bool disabled = isQuickFilterDisabled(m_active, filter);
        // Set after the highlight, so a disabled row dims its mark and text but not its hover
        // background. It goes back to 1 at the end of each pass, or the following row would
        // inherit the 0.3.
        painter.setOpacity(disabled ? 0.3 : 1);
        const QRectF mark(row.left() + 6, row.center().y() - 8, 16, 16);
        if (active) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(systemBlue());
            painter.drawEllipse(mark.adjusted(1, 1, -1, -1));
            SymbolIcons::paint(painter, mark.adjusted(4, 4, -4, -4), QStringLiteral("checkmark"), Qt::white);
        } else {
            SymbolIcons::paint(painter, mark, QStringLiteral("circle"), secondaryText(scheme));
        }
        painter.setFont(library::font(font(), 13));
        painter.setPen(primaryText(scheme));
        // The text starts 32 points into the row (6 of padding, a 16 point mark, 10 of space) and
        // stops 10 before its right edge. The translation key is known only at run time, so the
        // lookup depends on the translations holding each raw value; otherwise the raw value
        // itself is shown.
        painter.drawText(QRectF(mark.right() + 10, row.top(), row.width() - 42, row.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, tr(qPrintable(rawValue(filter))));
        painter.setOpacity(1);
    }
}

/// The rows of the provider panel, inside its scroll area.
class ProviderFilterPanelContent::List : public WidgetBase {
public:
    // Takes its height from the owner's options, so those must be filled in before the list is
    // created. The height covers every row, while the owner may be shorter and scroll.
    explicit List(ProviderFilterPanelContent& owner) : m_owner(owner)
    {
        setMouseTracking(true);
        setFixedSize(kWidth, int(providerPanelContentHeight(owner.m_options.size())));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = colorSchemeOf(palette());
        for (qsizetype index = 0; index < m_owner.m_options.size(); ++index) {
            const ModelProviderFilter& option = m_owner.m_options.at(index);
            const QRectF row = QRectF(m_owner.optionRect(index));
            paintRowHighlight(painter, row, m_owner.m_hovered == option, scheme);
            // An option without a provider has no logo, and its label starts at the padding; a
            // logo moves the label 27 points to the right.
            qreal left = row.left() + 6;
            if (option.provider) {
                paintProviderLogo(painter, QRectF(left, row.center().y() - 9.5, 19, 19), *option.provider, scheme);
                left += 19 + 8;
            }
            const bool selected = m_owner.m_selection == option;
            // The selected row gives up 20 more points, 13 for the checkmark and 7 of space, so a
            // long label is elided before it reaches the mark.
            const qreal right = row.right() - 6 - (selected ? 20 : 0);
            painter.setFont(library::font(font(), 13));
            painter.setPen(primaryText(scheme));
            const QString label = painter.fontMetrics().elidedText(option.label, Qt::ElideRight, int(right - left));
            painter.drawText(QRectF(left, row.top(), right - left, row.height()), Qt::AlignVCenter | Qt::AlignLeft,
                             label);
            if (selected) {
                SymbolIcons::paint(painter, QRectF(row.right() - 6 - 13, row.center().y() - 6.5, 13, 13),
                                   QStringLiteral("checkmark"), primaryText(scheme));
            }
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override { m_owner.setHovered(optionAt(event->position().toPoint())); }
    void leaveEvent(QEvent*) override { m_owner.setHovered(std::nullopt); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        const QPoint position = event->position().toPoint();
        for (qsizetype index = 0; index < m_owner.m_options.size(); ++index) {
            if (m_owner.optionRect(index).contains(position)) {
                m_owner.clickOption(index);
                return;
            }
        }
    }

private:
    std::optional<ModelProviderFilter> optionAt(QPoint position) const
    {
        for (qsizetype index = 0; index < m_owner.m_options.size(); ++index) {
            if (m_owner.optionRect(index).contains(position))
                return m_owner.m_options.at(index);
        }
        return std::nullopt;
    }

    // Options, selection and hover are read from the owner at each paint, so the list has no
    // copies to keep in step; the owner calls update() on it when they change.
    ProviderFilterPanelContent& m_owner;
};

ProviderFilterPanelContent::ProviderFilterPanelContent(ModelProviderFilter selection,
                                                       QList<ModelProviderFilter> options,
                                                       std::function<void()> onSelect, QWidget* parent)
    : WidgetBase(parent), m_selection(std::move(selection)), m_options(std::move(options)),
      m_onSelect(std::move(onSelect)), m_scroll(new QScrollArea(this))
{
    setObjectName(QStringLiteral("providerFilterPanelContent"));
    m_list = new List(*this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Hiding the bars does not stop the wheel from scrolling.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of the list, which was created without a parent.
    m_scroll->setWidget(m_list);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget, which turns background filling on for the widget it is given.
    m_list->setAutoFillBackground(false);
    setFixedSize(sizeHint());
    // rect() has its final size only after setFixedSize, and the mask below relies on the same
    // height.
    m_scroll->setGeometry(rect());
    if (fades()) {
        // The list's bottom 15% fades out: an opacity mask over the scroll area.
        QLinearGradient mask(0, 0, 0, height());
        // Only the alpha counts in the mask: black keeps the pixels and transparent hides them. At
        // a height of 200 the fade runs from 170 to 200.
        mask.setColorAt(0, Qt::black);
        mask.setColorAt(0.85, Qt::black);
        mask.setColorAt(1, Qt::transparent);
        auto* effect = new QGraphicsOpacityEffect(m_scroll);
        // The effect's default opacity is 0.7, which would dim the whole list.
        effect->setOpacity(1);
        effect->setOpacityMask(mask);
        m_scroll->setGraphicsEffect(effect);
    }
}

QSize ProviderFilterPanelContent::sizeHint() const
{
    return {kWidth, int(providerPanelHeight(m_options.size()))};
}

bool ProviderFilterPanelContent::fades() const
{
    return providerPanelFades(m_options.size());
}

// In the list's coordinates, not the panel's, so scrolling needs no correction. Rows begin every
// kProviderRowHeight points but are kRowHeight tall; index 2 starts at 6 plus two steps.
QRect ProviderFilterPanelContent::optionRect(qsizetype index) const
{
    const int step = int(kProviderRowHeight);
    return {6, 6 + int(index) * step, kWidth - 12, kRowHeight};
}

void ProviderFilterPanelContent::setHovered(std::optional<ModelProviderFilter> hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = std::move(hovered);
    // The rows are drawn by the list, so that is the widget to repaint, not the panel.
    m_list->update();
}

void ProviderFilterPanelContent::clickOption(qsizetype index)
{
    if (index < 0 || index >= m_options.size())
        return;
    // The clicked option need not become the selection; selectedProviderAfterClick decides from
    // the old one and the clicked one.
    m_selection = selectedProviderAfterClick(m_selection, m_options.at(index));
    m_list->update();
    // Sent on every valid click, even if the selection stays the same. A slot must not delete the
    // panel directly, because m_onSelect is still read afterwards. The callback runs last, when
    // the new selection is stored and announced.
    emit selectionChanged(m_selection);
    if (m_onSelect)
        m_onSelect();
}

} // namespace velm
