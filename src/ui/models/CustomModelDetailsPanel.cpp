/*
 * Builds a read-only panel from a model once, in the constructor, and afterwards changes only its
 * colours. The constructor collects label and value pairs in m_rows, turns each into a line of a
 * QLabel and a MiddleElidedLabel, and ends with applyColors. A palette change runs applyColors
 * again, so a switch between light and dark needs no rebuild. The panel keeps no reference to the
 * model, so a changed model needs a new panel.
 */
#include "ui/models/CustomModelDetailsPanel.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/KitColors.h"
#include "ui/kit/KitFocusRing.h"
#include "ui/models/ModelLibraryStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace velm {

namespace {

} // namespace

// The whole text becomes the accessible name, so a screen reader still gets it when the painted
// text is cut.
MiddleElidedLabel::MiddleElidedLabel(const QString& text, QWidget* parent) : WidgetBase(parent), m_text(text)
{
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void MiddleElidedLabel::setColor(const QColor& color)
{
    m_color = color;
    update();
}

QSize MiddleElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    // One pixel more than the measured text, so at the hinted width it fits and is not cut.
    return {metrics.horizontalAdvance(m_text) + 1, metrics.height()};
}

QSize MiddleElidedLabel::minimumSizeHint() const
{
    // Far less than most values need: the layout may squeeze the label to 20 pixels, and
    // paintEvent then cuts the text.
    return {20, QFontMetrics(font()).height()};
}

void MiddleElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(m_color);
    // The cut is worked out from the current width at each paint, so a resize needs no stored
    // state.
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignRight,
                     fontMetrics().elidedText(m_text, Qt::ElideMiddle, width()));
}

// The key is looked at before the owner: an organisation model with a key gives an empty string,
// one without gives "Not set". For a user's model "abcdefghij" becomes "abcdef...".
QString CustomModelDetailsPanel::maskedAPIKey(const Model& model)
{
    if (model.APIKey && !model.APIKey->isEmpty()) {
        if (model.isOrgModel)
            return {};
        return model.APIKey->left(6) + QStringLiteral("...");
    }
    return tr("Not set");
}

QString CustomModelDetailsPanel::apiURLText(const Model& model)
{
    if (!model.hostURL)
        return {};
    return model.hostScheme.value_or(QStringLiteral("https")) + QStringLiteral("://") + *model.hostURL;
}

CustomModelDetailsPanel::CustomModelDetailsPanel(const Model& model, std::function<void()> onEdit,
                                                 std::function<std::optional<QString>()> organizationName,
                                                 QWidget* parent)
    : WidgetBase(parent), m_isOrgModel(model.isOrgModel)
{
    setObjectName(QStringLiteral("customModelDetailsPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(0);

    m_title = new QLabel(model.name, this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(library::font(font(), 13, QFont::Medium));
    column->addWidget(m_title);

    if (model.isOrgModel && organizationName) {
        // The callback runs once, here. Without a name neither the line nor its 4 pixel gap is
        // added, and m_organization stays null, which applyColors checks.
        if (const std::optional<QString> name = organizationName()) {
            m_organizationLine = tr("Managed by %1").arg(*name);
            m_organization = new QLabel(m_organizationLine, this);
            m_organization->setTextFormat(Qt::PlainText);
            m_organization->setFont(library::font(font(), 11));
            column->addSpacing(4);
            column->addWidget(m_organization);
        }
    }
    column->addSpacing(24);

    // A user's model with a host gets four rows; an organisation model without a host gets two,
    // provider and model ID.
    m_rows.append({tr("Provider"), model.provider.displayName()});
    m_rows.append({tr("Model ID"), model.modelID.value_or(tr("Unknown"))});
    if (model.hostURL)
        m_rows.append({tr("API URL"), apiURLText(model)});
    if (!model.isOrgModel)
        m_rows.append({tr("API Key"), maskedAPIKey(model)});
    auto* rows = new QVBoxLayout;
    rows->setSpacing(16);
    for (const auto& [label, value] : m_rows) {
        auto* line = new QHBoxLayout;
        auto* labelView = new QLabel(label, this);
        labelView->setTextFormat(Qt::PlainText);
        labelView->setFont(library::font(font(), 13));
        auto* valueView = new MiddleElidedLabel(value, this);
        valueView->setFont(library::font(font(), 13));
        line->addWidget(labelView);
        line->addStretch(1);
        line->addWidget(valueView, 1);
        rows->addLayout(line);
        m_labels.append(labelView);
        // applyColors finds the value labels by this name; a label without it would never get its
        // colour.
        valueView->setObjectName(QStringLiteral("detailValue"));
    }
    column->addLayout(rows);
    column->addStretch(1);

    m_edit = new QPushButton(tr("Edit"), this);
    m_edit->setObjectName(QStringLiteral("customModelEdit"));
    m_edit->setFlat(true);
    KitFocusRing::attach(m_edit, 4);
    m_edit->setFont(library::font(font(), 14, QFont::Medium));
    m_edit->setMinimumHeight(38);
    m_edit->setEnabled(!model.isOrgModel);
    m_edit->setCursor(Qt::PointingHandCursor);
    connect(m_edit, &QPushButton::clicked, this, [onEdit = std::move(onEdit)] {
        if (onEdit)
            onEdit();
    });
    column->addWidget(m_edit);
    // Has to come last, because it uses m_title and m_edit and searches for the value labels made
    // above.
    applyColors();
}

void CustomModelDetailsPanel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // applyColors sets palettes on child widgets only, so it does not trigger another palette
    // change on the panel itself.
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

void CustomModelDetailsPanel::applyColors()
{
    const bool dark = colorSchemeOf(palette()) == ColorScheme::dark;
    const auto paint = [](QWidget* widget, const QColor& color) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, color);
        palette.setColor(QPalette::ButtonText, color);
        widget->setPalette(palette);
    };
    paint(m_title, dark ? Qt::white : blackAt(0.9));
    if (m_organization)
        paint(m_organization, dark ? whiteAt(0.5) : blackAt(0.45));
    for (QLabel* label : std::as_const(m_labels))
        paint(label, dark ? whiteAt(0.5) : blackAt(0.5));
    for (auto* value : findChildren<MiddleElidedLabel*>(QStringLiteral("detailValue")))
        value->setColor(dark ? whiteAt(0.85) : blackAt(0.85));
    const QColor fill = m_isOrgModel ? (dark ? whiteAt(0.1) : blackAt(0.08)) : QColor(QStringLiteral("#4A9EFF"));
    const QColor text = m_isOrgModel ? (dark ? whiteAt(0.3) : blackAt(0.3)) : QColor(Qt::white);
    // Writes a colour the way style sheets take it: #4A9EFF becomes "rgba(74, 158, 255, 1.000)".
    const auto css = [](const QColor& color) {
        return QStringLiteral("rgba(%1, %2, %3, %4)")
            .arg(color.red())
            .arg(color.green())
            .arg(color.blue())
            .arg(color.alphaF(), 0, 'f', 3);
    };
    m_edit->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px; padding: 10px; }")
            .arg(css(fill), css(text)));
}

} // namespace velm
