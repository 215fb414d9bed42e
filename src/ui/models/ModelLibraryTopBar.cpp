/*
 * Draws the library's filter chips and lays them out in one bar with the search field and two
 * buttons. The bar keeps no filter state of its own beyond the chips and the tint: showFilters()
 * rebuilds both from what the caller passes, and clicks leave the bar as signals. Chips report two
 * widths, wanted and least, and arrange() shares out the bar's width between those limits.
 * Whatever changes a control's size or presence has to end in updateGeometry(), so that the parent
 * layout asks for the new size hints, and in arrange(), which moves the children by hand because
 * the bar has no layout.
 */
#include "ui/models/ModelLibraryTopBar.h"

#include "catalog/Model.h"
#include "ui/content/AppThemePreference.h"
#include "ui/content/ModelLogo.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/ExpandingSearchField.h"
#include "ui/kit/GlassIconButton.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/models/ModelLibraryStyle.h"
#include "ui/text/PlainInputField.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

constexpr int kChipHeight = 26;
constexpr int kLogoSide = 14;
constexpr int kRemoveSide = 12;
constexpr int kControlSpacing = 8;
constexpr int kChipSpacing = 6;
constexpr int kSearchWidth = 220;

QFont chipFont(const QFont& base)
{
    QFont font = base;
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    return font;
}

/// The plus disc over the key symbol's top-trailing corner, which turns the
/// key into "add a key".
class KeyPlusBadge : public WidgetBase {
public:
    // The badge lies over the key's circle as a child widget; without this attribute it would take
    // the clicks meant for the button.
    explicit KeyPlusBadge(QWidget* parent) : WidgetBase(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
        // The centre is 6.25 to the right of the middle and 4.75 above it, so in a 28 by 28 circle
        // the disc sits at (20.25, 9.25). The plus is drawn around the same point and moves along
        // with it.
        const QPointF centre(width() / 2.0 + 7.5 + 2.5 - 3.75, height() / 2.0 - 7.5 - 3 + 3.75 + 2);
        // A ring of the button's own tone cut around the disc keeps the key
        // and the disc apart, as the cut-out does.
        painter.setPen(Qt::NoPen);
        painter.setBrush(dark ? QColor(60, 60, 60) : QColor(236, 236, 236));
        // The ring goes down first and the disc, half a pixel smaller in radius, covers all but
        // its rim.
        painter.drawEllipse(centre, 3.75, 3.75);
        painter.setBrush(dark ? whiteAt(0.75) : blackAt(0.55));
        painter.drawEllipse(centre, 3.25, 3.25);
        painter.setPen(QPen(dark ? QColor(60, 60, 60) : QColor(236, 236, 236), 1.1));
        painter.drawLine(centre - QPointF(1.8, 0), centre + QPointF(1.8, 0));
        painter.drawLine(centre - QPointF(0, 1.8), centre + QPointF(0, 1.8));
    }
};

} // namespace

ModelFilterChip::ModelFilterChip(const QString& text, std::optional<IntelligenceProvider> provider, QWidget* parent)
    : WidgetBase(parent), m_text(text), m_provider(std::move(provider))
{
    setObjectName(QStringLiteral("modelFilterChip"));
    setAccessibleName(text);
    setFixedHeight(kChipHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize ModelFilterChip::sizeHint() const
{
    const int textWidth = QFontMetrics(chipFont(font())).horizontalAdvance(m_text);
    // The same insets are used again in paintEvent() and removeButtonRect(), and the three must
    // change together. A provider chip starts its text at 6 + 14 + 4 = 24, so a name 50 wide asks
    // for 24 + 50 + 4 + 12 + 6 = 96; a quick filter with the same text asks for 82.
    const int leading = m_provider ? 6 + kLogoSide + 4 : 10;
    return {leading + textWidth + 4 + kRemoveSide + 6, kChipHeight};
}

QSize ModelFilterChip::minimumSizeHint() const
{
    // The provider's logo names its chip on its own; a quick filter keeps
    // at least an ellipsis.
    if (m_provider)
        return {6 + kLogoSide + 4 + kRemoveSide + 6, kChipHeight};
    // Measured in the chip's own font, so that at exactly this width the text box in paintEvent()
    // is as wide as the ellipsis and passes its width test.
    const int ellipsis = QFontMetrics(chipFont(font())).horizontalAdvance(QStringLiteral("\u2026"));
    return {10 + ellipsis + 4 + kRemoveSide + 6, kChipHeight};
}

QRect ModelFilterChip::removeButtonRect() const
{
    return {width() - 6 - kRemoveSide, (height() - kRemoveSide) / 2, kRemoveSide, kRemoveSide};
}

void ModelFilterChip::mouseReleaseEvent(QMouseEvent* event)
{
    // The cross is 12 pixels wide, but the area that answers a click is 3 pixels larger on each
    // side, 18 by 18. Releases elsewhere on the chip do nothing.
    if (event->button() == Qt::LeftButton && removeButtonRect().adjusted(-3, -3, 3, 3).contains(event->pos()))
        emit removeRequested();
}

void ModelFilterChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(palette());
    const bool dark = scheme == ColorScheme::dark;
    painter.setPen(Qt::NoPen);
    painter.setBrush(dark ? whiteAt(0.1) : blackAt(0.08));
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    const QColor content = dark ? whiteAt(0.7) : blackAt(0.6);
    qreal left = 10;
    if (m_provider) {
        // This rectangle and the 4 pixel gap after it have to match the leading part of both size
        // hints.
        const QRectF logo(6, (height() - kLogoSide) / 2.0, kLogoSide, kLogoSide);
        QPainterPath circle;
        circle.addEllipse(logo);
        painter.save();
        painter.setClipPath(circle);
        // The logo painter takes a model, so one is filled in with just the provider, used as the
        // format too, and the cloud engine.
        Model stand;
        stand.engine = EngineType::cloud;
        stand.provider = *m_provider;
        stand.format = *m_provider;
        ModelLogo::paint(painter, logo, stand, *m_provider, 0, false, AppThemePreference::shared().current(), scheme);
        painter.restore();
        left = logo.right() + 4;
    }
    painter.setFont(chipFont(font()));
    painter.setPen(content);
    // At a provider chip's least width of 42 the cross starts at 24 and so does the text, which
    // makes this box 24 - 4 - 24 = -4 wide. The test below then leaves the text out and the logo
    // stands alone. The extra pixel given to elidedText() keeps a name that just fits from being
    // cut by rounding.
    const QRectF textBox(left, 0, removeButtonRect().left() - 4 - left, height());
    if (textBox.width() >= painter.fontMetrics().horizontalAdvance(QStringLiteral("\u2026")))
        painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(m_text, Qt::ElideRight, int(textBox.width()) + 1));
    // The cross takes the text colour at 0.4 of its alpha, so it stays fainter than the name in
    // both schemes.
    QColor remove = content;
    remove.setAlphaF(remove.alphaF() * 0.4f);
    SymbolIcons::paint(painter, QRectF(removeButtonRect()), QStringLiteral("xmark.circle.fill"), remove);
}

ModelLibraryTopBar::ModelLibraryTopBar(QWidget* parent) : WidgetBase(parent)
{
    setObjectName(QStringLiteral("modelLibraryTopBar"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(kChipHeight + 2);

    m_search = new ExpandingSearchField(tr("Search models"), kSearchWidth, this);
    m_search->setObjectName(QStringLiteral("modelLibrarySearch"));
    m_search->lineEdit()->setAccessibleName(tr("Search models"));
    connect(m_search->lineEdit(), &PlainInputField::valueChanged, this,
            [this] { emit searchTextChanged(m_search->text()); });
    // The field sizes itself as it opens and closes; the bar follows.
    m_search->installEventFilter(this);

    m_filters = new GlassIconButton(QStringLiteral("line.3.horizontal.decrease"), tr("Filters"),
                                    GlassIconButton::LabelEdge::none, this);
    m_filters->setObjectName(QStringLiteral("modelLibraryFilters"));
    m_filters->circle()->setAccessibleName(tr("Filters"));
    m_filters->circle()->setIconSize(13);
    connect(m_filters, &GlassIconButton::clicked, this, &ModelLibraryTopBar::filtersClicked);

    m_bringYourOwnKey = new GlassIconButton(QStringLiteral("key.horizontal.fill"), tr("Bring your own key"),
                                            GlassIconButton::LabelEdge::none, this);
    m_bringYourOwnKey->setObjectName(QStringLiteral("modelLibraryBringYourOwnKey"));
    m_bringYourOwnKey->circle()->setAccessibleName(tr("Bring your own key"));
    m_bringYourOwnKey->circle()->setIconSize(13);
    auto* badge = new KeyPlusBadge(m_bringYourOwnKey->circle());
    // The badge covers the circle as it is now; 28 by 28 stands in while the circle has no size
    // yet.
    badge->setGeometry(m_bringYourOwnKey->circle()->rect().isEmpty() ? QRect(0, 0, 28, 28)
                                                                     : m_bringYourOwnKey->circle()->rect());
    connect(m_bringYourOwnKey, &GlassIconButton::clicked, this, &ModelLibraryTopBar::bringYourOwnKeyClicked);
    // Arranging reads the search field and both buttons, so it has to wait until all three exist.
    arrange();
}

int ModelLibraryTopBar::buttonsWidth() const
{
    int width = m_filters->sizeHint().width();
    // isHidden() tells whether the button itself was hidden. isVisible() would also be false while
    // the window is not on screen yet, and the button would be left out of the first size hints.
    if (!m_bringYourOwnKey->isHidden())
        width += kControlSpacing + m_bringYourOwnKey->sizeHint().width();
    return width;
}

int ModelLibraryTopBar::chipsWidth(bool minimal) const
{
    // Adds a chip gap after every chip, then swaps the last one for the wider gap before the
    // search field. Chips of 100 and 80 give 106 + 86 - 6 + 8 = 194. With no chips the result is
    // 0, so no gap is reserved either.
    int width = 0;
    for (const ModelFilterChip* chip : m_chips)
        width += (minimal ? chip->minimumSizeHint() : chip->sizeHint()).width() + kChipSpacing;
    return width > 0 ? width - kChipSpacing + kControlSpacing : 0;
}

QSize ModelLibraryTopBar::sizeHint() const
{
    // An open field asks for its full width even when arrange() has narrowed it. Asking for its
    // present width would turn a squeeze into the new wish, and the bar would not grow back. A
    // closed field counts as it stands.
    const int search = m_search->isExpanded() ? kSearchWidth : m_search->width();
    return {chipsWidth(false) + search + kControlSpacing + buttonsWidth(), height()};
}

QSize ModelLibraryTopBar::minimumSizeHint() const
{
    const int search = m_search->isExpanded() ? kMinimumSearchWidth : m_search->width();
    return {chipsWidth(true) + search + kControlSpacing + buttonsWidth(), height()};
}

void ModelLibraryTopBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

bool ModelLibraryTopBar::eventFilter(QObject* watched, QEvent* event)
{
    // arrange() sets the field's geometry and can lead back here. That ends by itself, since a
    // pass that leaves the size unchanged sends no further resize event.
    if (watched == m_search && event->type() == QEvent::Resize) {
        updateGeometry();
        arrange();
    }
    return QWidget::eventFilter(watched, event);
}

void ModelLibraryTopBar::arrange()
{
    const int middle = height() / 2;
    // The left edge of what is already placed, less the gap to the next control. Everything below
    // takes its room from here, so the order of the calls is the order on screen from right to
    // left.
    int right = width();
    const auto place = [&](QWidget* widget, int widgetWidth) {
        const int widgetHeight = widget->sizeHint().height();
        widget->setGeometry(right - widgetWidth, middle - widgetHeight / 2, widgetWidth, widgetHeight);
        right -= widgetWidth + kControlSpacing;
    };
    if (!m_bringYourOwnKey->isHidden())
        place(m_bringYourOwnKey, m_bringYourOwnKey->sizeHint().width());
    place(m_filters, m_filters->sizeHint().width());

    // The open search field gives up room first, down to its minimum; then
    // the chips narrow, each in proportion to what it would lose.
    const int chipsWanted = chipsWidth(false);
    const int chipsLeast = chipsWidth(true);
    const int roomForSearch = right - chipsWanted;
    // With 400 left of the buttons and chips asking for 250, the field may open to 150. With chips
    // asking for 350 only 50 would remain, so it stays at its minimum of 120 and the chips have to
    // give way.
    m_search->setExpandedWidth(std::clamp(roomForSearch, kMinimumSearchWidth, kSearchWidth));
    // The field is placed at the width it has now, which may lie between closed and open.
    place(m_search, m_search->width());

    // chipsWidth() counts the gap before the search field and place() has already taken it off, so
    // it is added back before the two are compared.
    const int room = std::max(0, right + kControlSpacing);
    const int slack = chipsWanted - chipsLeast;
    // The share of its spare width that a chip keeps. For a room of 280, 350 wanted and 150 at
    // least, it is 130 / 200 = 0.65, and a chip between 42 and 142 becomes 107 wide. The slack
    // test also keeps the division from meeting zero.
    const double keep = chipsWanted <= room || slack <= 0 ? 1.0 : std::max(0.0, double(room - chipsLeast) / slack);
    // Walks backwards because placing runs from the right; the first chip in the list, the
    // provider's if there is one, ends up leftmost.
    for (auto chip = m_chips.crbegin(); chip != m_chips.crend(); ++chip) {
        const int least = (*chip)->minimumSizeHint().width();
        const int wanted = (*chip)->sizeHint().width();
        // Cutting off the fraction can leave a few pixels unused but cannot push the chips past
        // their room.
        const int chipWidth = least + int((wanted - least) * keep);
        (*chip)->setGeometry(right - chipWidth, middle - kChipHeight / 2, chipWidth, kChipHeight);
        right -= chipWidth + kChipSpacing;
    }
}

void ModelLibraryTopBar::showFilters(const ModelProviderFilter& provider, const QList<ModelQuickFilter>& quickFilters)
{
    for (ModelFilterChip* chip : std::as_const(m_chips))
        delete chip;
    m_chips.clear();
    if (provider.provider) {
        auto* chip = new ModelFilterChip(provider.provider->displayName(), provider.provider, this);
        connect(chip, &ModelFilterChip::removeRequested, this, &ModelLibraryTopBar::providerFilterRemoved);
        m_chips.append(chip);
    }
    for (ModelQuickFilter filter : quickFilters) {
        auto* chip = new ModelFilterChip(tr(qPrintable(rawValue(filter))), std::nullopt, this);
        connect(chip, &ModelFilterChip::removeRequested, this, [this, filter] { emit quickFilterRemoved(filter); });
        m_chips.append(chip);
    }
    // Widgets added to a parent that is already on screen stay hidden until shown.
    for (ModelFilterChip* chip : std::as_const(m_chips))
        chip->show();
    m_tinted = provider.provider.has_value() || !quickFilters.isEmpty();
    m_filters->circle()->setIconTint(m_tinted ? std::optional<QColor>(accentColor()) : std::nullopt);
    updateGeometry();
    // New chips may leave the bar's own width as it was, and then no resize event would come to
    // place them.
    arrange();
}

void ModelLibraryTopBar::setBringYourOwnKeyShown(bool shown)
{
    m_bringYourOwnKey->setVisible(shown);
    updateGeometry();
    arrange();
}

void ModelLibraryTopBar::setSearchEnabled(bool enabled)
{
    m_search->setEnabled(enabled);
}

} // namespace velm
