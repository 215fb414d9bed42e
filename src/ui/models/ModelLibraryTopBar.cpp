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

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace velm {

namespace {

constexpr int kChipHeight = 26;
constexpr int kLogoSide = 14;
constexpr int kRemoveSide = 12;

QFont chipFont(const QFont& base)
{
    QFont font = base;
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    return font;
}

/// The plus disc over the key symbol's top-trailing corner, which turns the
/// key into "add a key".
class KeyPlusBadge : public QWidget {
public:
    explicit KeyPlusBadge(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
        const QPointF centre(width() / 2.0 + 7.5 + 2.5 - 3.75, height() / 2.0 - 7.5 - 3 + 3.75 + 2);
        // A ring of the button's own tone cut around the disc keeps the key
        // and the disc apart, as the cut-out does.
        painter.setPen(Qt::NoPen);
        painter.setBrush(dark ? QColor(60, 60, 60) : QColor(236, 236, 236));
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
    : QWidget(parent), m_text(text), m_provider(std::move(provider))
{
    setObjectName(QStringLiteral("modelFilterChip"));
    setAccessibleName(text);
    setFixedSize(sizeHint());
}

QSize ModelFilterChip::sizeHint() const
{
    const int textWidth = QFontMetrics(chipFont(font())).horizontalAdvance(m_text);
    const int leading = m_provider ? 6 + kLogoSide + 4 : 10;
    return {leading + textWidth + 4 + kRemoveSide + 6, kChipHeight};
}

QRect ModelFilterChip::removeButtonRect() const
{
    return {width() - 6 - kRemoveSide, (height() - kRemoveSide) / 2, kRemoveSide, kRemoveSide};
}

void ModelFilterChip::mouseReleaseEvent(QMouseEvent* event)
{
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
        const QRectF logo(6, (height() - kLogoSide) / 2.0, kLogoSide, kLogoSide);
        QPainterPath circle;
        circle.addEllipse(logo);
        painter.save();
        painter.setClipPath(circle);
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
    painter.drawText(QRectF(left, 0, removeButtonRect().left() - 4 - left, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     m_text);
    QColor remove = content;
    remove.setAlphaF(remove.alphaF() * 0.4f);
    SymbolIcons::paint(painter, QRectF(removeButtonRect()), QStringLiteral("xmark.circle.fill"), remove);
}

ModelLibraryTopBar::ModelLibraryTopBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("modelLibraryTopBar"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(8);
    m_chipRow = new QHBoxLayout;
    m_chipRow->setSpacing(6);
    m_row->addLayout(m_chipRow);

    m_search = new ExpandingSearchField(tr("Search models"), 220, this);
    m_search->setObjectName(QStringLiteral("modelLibrarySearch"));
    m_search->lineEdit()->setAccessibleName(tr("Search models"));
    connect(m_search->lineEdit(), &PlainInputField::valueChanged, this,
            [this] { emit searchTextChanged(m_search->text()); });
    m_row->addWidget(m_search);

    m_filters = new GlassIconButton(QStringLiteral("line.3.horizontal.decrease"), tr("Filters"),
                                    GlassIconButton::LabelEdge::none, this);
    m_filters->setObjectName(QStringLiteral("modelLibraryFilters"));
    m_filters->circle()->setAccessibleName(tr("Filters"));
    m_filters->circle()->setIconSize(13);
    connect(m_filters, &GlassIconButton::clicked, this, &ModelLibraryTopBar::filtersClicked);
    m_row->addWidget(m_filters);

    m_bringYourOwnKey = new GlassIconButton(QStringLiteral("key.horizontal.fill"), tr("Bring your own key"),
                                            GlassIconButton::LabelEdge::none, this);
    m_bringYourOwnKey->setObjectName(QStringLiteral("modelLibraryBringYourOwnKey"));
    m_bringYourOwnKey->circle()->setAccessibleName(tr("Bring your own key"));
    m_bringYourOwnKey->circle()->setIconSize(13);
    auto* badge = new KeyPlusBadge(m_bringYourOwnKey->circle());
    badge->setGeometry(m_bringYourOwnKey->circle()->rect().isEmpty() ? QRect(0, 0, 28, 28)
                                                                     : m_bringYourOwnKey->circle()->rect());
    connect(m_bringYourOwnKey, &GlassIconButton::clicked, this, &ModelLibraryTopBar::bringYourOwnKeyClicked);
    m_row->addWidget(m_bringYourOwnKey);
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
    for (ModelFilterChip* chip : std::as_const(m_chips)) {
        m_chipRow->addWidget(chip, 0, Qt::AlignVCenter);
        chip->show();
    }
    m_tinted = provider.provider.has_value() || !quickFilters.isEmpty();
    m_filters->circle()->setIconTint(m_tinted ? std::optional<QColor>(accentColor()) : std::nullopt);
}

void ModelLibraryTopBar::setBringYourOwnKeyShown(bool shown)
{
    m_bringYourOwnKey->setVisible(shown);
}

void ModelLibraryTopBar::setSearchEnabled(bool enabled)
{
    m_search->setEnabled(enabled);
}

} // namespace velm
