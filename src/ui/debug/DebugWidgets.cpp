#include "ui/debug/DebugWidgets.h"

#include <QFontDatabase>
#include <QPalette>

namespace velm::debugui {

namespace {

QString rgba(const QColor& color)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'f', 2));
}

QFont captionFont(qreal scale = 0.85)
{
    QFont font;
    font.setPointSizeF(font.pointSizeF() * scale);
    return font;
}

} // namespace

void makeSelectablePlain(QLabel& label)
{
    label.setTextFormat(Qt::PlainText);
    label.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

QColor secondaryColor(const QWidget& widget, qreal opacity)
{
    QColor color = widget.palette().color(QPalette::PlaceholderText);
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QLabel* sectionTitle(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font;
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

QLabel* caption(const QString& text, bool secondary, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(captionFont());
    if (secondary) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
        label->setPalette(palette);
    }
    return label;
}

QLabel* badge(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(captionFont(0.78));
    setBadgeBackground(*label, secondaryColor(*label, 0.2));
    return label;
}

void setBadgeBackground(QLabel& label, const QColor& background)
{
    label.setStyleSheet(
        QStringLiteral("QLabel { background: %1; border-radius: 8px; padding: 2px 6px; }").arg(rgba(background)));
    label.setProperty("badgeBackground", background);
}

QLabel* contentBox(const QColor& tint, int maxLines, int cornerRadius, bool monospaced, QWidget* parent)
{
    auto* label = new QLabel(parent);
    makeSelectablePlain(*label);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont font = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    font.setPointSizeF(QFont().pointSizeF() * 0.85);
    label->setFont(font);
    QColor background = tint;
    background.setAlphaF(0.1f);
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: %2px; padding: 6px; }")
                             .arg(rgba(background))
                             .arg(cornerRadius));
    label->setMaximumHeight(QFontMetrics(font).lineSpacing() * maxLines + 12);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return label;
}

QLabel* placeholder(const QString& text, QWidget* parent)
{
    QLabel* label = caption(text, true, parent);
    QFont font = label->font();
    font.setItalic(true);
    label->setFont(font);
    return label;
}

} // namespace velm::debugui
