/*
 * Builds the titled cards that settings rows sit in. A group stacks a heading over a card, and its
 * rows() passes on the card's layout, so callers add their rows straight to the card's inner
 * content widget. That inner widget is what a clip height fixes, while the mask that cuts the
 * rounded corners lies on the card itself and has to follow its size.
 */
#include "ui/settings/SettingsCard.h"

#include "ui/kit/CardBackground.h"
#include "ui/kit/ContinuousRoundedRect.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace velm {

SettingsCardTitle::SettingsCardTitle(const QString& title, const QString& description, QWidget* parent)
    : WidgetBase(parent)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(5);
    m_title = new QLabel(title, this);
    // Plain text, so that a title containing markup characters is shown as written.
    m_title->setTextFormat(Qt::PlainText);
    QFont font = m_title->font();
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    m_title->setFont(font);
    stack->addWidget(m_title);
    if (!description.isEmpty()) {
        m_description = new QLabel(description, this);
        m_description->setTextFormat(Qt::PlainText);
        m_description->setWordWrap(true);
        QFont small = m_description->font();
        small.setPixelSize(11);
        m_description->setFont(small);
        // A palette role, not a fixed colour, so the text follows a change between light and dark.
        m_description->setForegroundRole(QPalette::PlaceholderText);
        m_description->setContentsMargins(0, 0, 0, 2);
        stack->addWidget(m_description);
    }
}

SettingsCard::SettingsCard(qreal cornerRadius, std::optional<int> contentClipHeight, QWidget* parent)
    : WidgetBase(parent), m_cornerRadius(cornerRadius), m_clipHeight(contentClipHeight)
{
    m_content = new QWidget(this);
    m_rows = new QVBoxLayout(m_content);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(kPaddingX, kPaddingY, kPaddingX, kPaddingY);
    outer->setSpacing(0);
    outer->addWidget(m_content, 0, Qt::AlignTop);
    applyClip();
}

void SettingsCard::setContentClipHeight(std::optional<int> height)
{
    m_clipHeight = height;
    applyClip();
}

void SettingsCard::applyClip()
{
    if (m_clipHeight) {
        // Only the content is fixed; the layout adds the padding, so a clip height of 100 makes a
        // card 128 tall.
        m_content->setFixedHeight(*m_clipHeight);
        setMask(QRegion(continuousRoundedRect(QRectF(rect()), m_cornerRadius).toFillPolygon().toPolygon()));
    } else {
        // Lifts both limits that setFixedHeight() set; resetting just one would leave the old clip
        // height in force.
        m_content->setMinimumHeight(0);
        m_content->setMaximumHeight(QWIDGETSIZE_MAX);
        clearMask();
    }
    update();
}

void SettingsCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only a clipped card cuts its content at the rounded outline.
    if (m_clipHeight)
        setMask(QRegion(continuousRoundedRect(QRectF(rect()), m_cornerRadius).toFillPolygon().toPolygon()));
}

void SettingsCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    CardBackground{m_cornerRadius}.paint(painter, QRectF(rect()), colorSchemeOf(palette()), 0);
}

SettingsGroup::SettingsGroup(const QString& title, const QString& description, QWidget* parent) : WidgetBase(parent)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    m_title = new SettingsCardTitle(title, description, this);
    m_card = new SettingsCard(kCornerRadius, std::nullopt, this);
    stack->addWidget(m_title);
    stack->addWidget(m_card);
    // Takes up spare height below the card, so that a tall group does not pull the heading and the
    // card apart.
    stack->addStretch(1);
}

QVBoxLayout* SettingsGroup::rows() const
{
    return m_card->rows();
}

} // namespace velm
