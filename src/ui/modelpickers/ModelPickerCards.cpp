/*
 * Builds the cards of the model picker: one that describes a model, with bars for speed and
 * accuracy, and one that explains removal. The hover card lays out its labels and meters once, in
 * the constructor, from its own copy of the model, so a changed model needs a new card. The meters
 * paint themselves, and the width of their label column also sets the Size label's width, which
 * keeps the rows aligned. The removal card fixes its size when made and paints its plate inside a
 * margin left for the shadow.
 */
#include "ui/modelpickers/ModelPickerCards.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/PanelStyle.h"
#include "ui/kit/SymbolIcons.h"
#include "ui/modelpickers/ComboPickerAccessible.h"
#include "ui/modelpickers/ModelPickerRules.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>
#include "ui/kit/WidgetBase.h"

namespace velm {

namespace {

constexpr qreal kContentWidth = 240;
constexpr qreal kCardCornerRadius = 8;

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

void makeSecondary(QLabel* label)
{
    label->setForegroundRole(QPalette::PlaceholderText);
}

/// The cloud mark after a cloud model's name.
class CloudMark : public WidgetBase {
public:
    explicit CloudMark(QWidget* parent) : WidgetBase(parent) { setFixedSize(12, 12); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        SymbolIcons::paint(painter, QRectF(1, 1, 10, 10), QStringLiteral("cloud"),
                           palette().color(QPalette::PlaceholderText));
    }
};

} // namespace

// The margins of 8 on both sides leave 224 of the 240 points for the content. Parts that do not
// apply to the model are not created, so descriptionLabel() and sizeLabel() can be null.
ModelPickerHoverCard::ModelPickerHoverCard(Model model, QWidget* parent) : WidgetBase(parent), m_model(std::move(model))
{
    setFixedWidth(int(kContentWidth));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);

    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(4);
    QString title = m_model.name;
    m_title = plainLabel(title, this);
    QFont titleFont = m_title->font();
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    titleLine->addWidget(m_title);
    if (m_model.isCloud())
        titleLine->addWidget(new CloudMark(this));
    if (ModelPickerRules::showsEnglishTag(m_model)) {
        auto* english = plainLabel(tr(" (English)"), this);
        english->setFont(titleFont);
        titleLine->addWidget(english);
    }
    // The stretch takes the spare width, so the mark and the tag stay next to the name.
    titleLine->addStretch(1);
    layout->addLayout(titleLine);

    if (m_model.description) {
        m_description = plainLabel(*m_model.description, this);
        QFont font = m_description->font();
        font.setPixelSize(13);
        m_description->setFont(font);
        m_description->setWordWrap(true);
        makeSecondary(m_description);
        layout->addWidget(m_description);
    }

    // The 12 on top adds to the layout's spacing of 4, so the facts start 16 points below the
    // text.
    auto* facts = new QVBoxLayout;
    facts->setContentsMargins(0, 12, 0, 0);
    facts->setSpacing(8);
    facts->addWidget(new ModelPickerMeter(tr("Speed"), m_model.speed, this));
    facts->addWidget(new ModelPickerMeter(tr("Accuracy"), m_model.accuracy, this));
    if (ModelPickerRules::showsSizeRow(m_model)) {
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        auto* label = plainLabel(tr("Size"), this);
        makeSecondary(label);
        // The same column as in the meters, rounded up because a fixed width is a whole number:
        // 80.3 gives 81.
        label->setFixedWidth(int(std::ceil(ModelPickerMeter::labelColumnWidth(label->font()))));
        row->addWidget(label);
        m_size = plainLabel(m_model.size, this);
        row->addWidget(m_size, 1);
        facts->addLayout(row);
    }
    layout->addLayout(facts);
}

ModelPickerMeter::ModelPickerMeter(QString label, int value, QWidget* parent)
    : WidgetBase(parent), m_label(std::move(label)), m_value(value)
{
    registerModelPickerAccessibility();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

qreal ModelPickerMeter::labelColumnWidth(const QFont& font)
{
    return QFontMetricsF(font).horizontalAdvance(QStringLiteral("XXXXXXXXXX"));
}

QSize ModelPickerMeter::sizeHint() const
{
    return QSize(int(std::ceil(labelColumnWidth(font()))) + 80, int(std::ceil(QFontMetricsF(font()).height())));
}

// The bar starts where the label column ends and is centred in height: a widget 224 wide and 16
// high with a column of 80 gives x 80, y 6, width 144 and height 4. A widget narrower than the
// column gets width 0, not a negative one.
QRectF ModelPickerMeter::barRect() const
{
    const qreal left = labelColumnWidth(font());
    return QRectF(left, (height() - 4) / 2.0, std::max<qreal>(0, width() - left), 4);
}

void ModelPickerMeter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(QRectF(0, 0, labelColumnWidth(font()), height()), Qt::AlignLeft | Qt::AlignVCenter, m_label);
    const QRectF bar = barRect();
    painter.setPen(Qt::NoPen);
    QColor track(Qt::gray);
    track.setAlphaF(0.35f);
    painter.setBrush(track);
    painter.drawRoundedRect(bar, 2, 2);
    const qreal filled = ModelPickerRules::meterFill(bar.width(), m_value);
    if (filled > 0) {
        painter.setBrush(QColor(QStringLiteral("#007AFF")));
        painter.drawRoundedRect(QRectF(bar.topLeft(), QSizeF(filled, bar.height())), 2, 2);
    }
}

ModelPickerDeleteCard::ModelPickerDeleteCard(QWidget* parent) : WidgetBase(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    const int margin = int(2 * kShadowRadius);
    layout->setContentsMargins(margin + 8, margin + 8, margin + 8, margin + 8);
    layout->setSpacing(4);
    m_title = plainLabel(tr("Remove from device?"), this);
    QFont titleFont = m_title->font();
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    layout->addWidget(m_title);
    m_message = plainLabel(tr("You won't be able to use it offline, but you can re-download it anytime."), this);
    m_message->setWordWrap(true);
    makeSecondary(m_message);
    layout->addWidget(m_message);
    const int width = int(kWidth) + 2 * margin;
    setFixedWidth(width);
    // The message wraps, so the height depends on the width, here 250 + 2 * 20 = 290. A layout
    // without such a dependence returns -1, and its plain size hint is used then.
    setFixedHeight(layout->heightForWidth(width) > 0 ? layout->heightForWidth(width) : layout->sizeHint().height());
}

// The constructor fixed both dimensions, and the hint repeats them, so whoever sizes by the hint
// keeps the height worked out for the wrapped text.
QSize ModelPickerDeleteCard::sizeHint() const
{
    return size();
}

QRectF ModelPickerDeleteCard::plateRect() const
{
    const qreal margin = 2 * kShadowRadius;
    return QRectF(rect()).adjusted(margin, margin, -margin, -margin);
}

void ModelPickerDeleteCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(palette());
    const QRectF plate = plateRect();
    const PanelStyle style{kCardCornerRadius};
    // Painted from the bottom up: the shadows, the background over them, and the rim last.
    PanelShadow{kShadowRadius}.paint(painter, plate, kCardCornerRadius);
    style.paintOutlineShadow(painter, plate);
    style.paintBackground(painter, plate, scheme);
    style.paintRim(painter, plate);
}

} // namespace velm
