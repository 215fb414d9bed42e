#include "ui/settings/general/SecondaryTextLabel.h"

#include <QEvent>

namespace velm {

SecondaryTextLabel::SecondaryTextLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    follow();
}

void SecondaryTextLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        follow();
}

void SecondaryTextLabel::showEvent(QShowEvent* event)
{
    QLabel::showEvent(event);
    follow();
}

void SecondaryTextLabel::follow()
{
    if (m_following)
        return;
    m_following = true;
    const QPalette base = parentWidget() ? parentWidget()->palette() : QPalette();
    QColor color = base.color(QPalette::WindowText);
    // As faint as a secondary line gets while it still reads at 4.5:1.
    color.setAlphaF(0.68f);
    QPalette own = palette();
    if (own.color(QPalette::WindowText) != color || own.color(QPalette::Link) != color) {
        own.setColor(QPalette::WindowText, color);
        own.setColor(QPalette::Link, color);
        setPalette(own);
    }
    // Rich text takes its link colour from the application palette when the
    // text is parsed, not from ours: a style sheet in the text keeps links
    // in the secondary colour in either scheme.
    static const QString styleEnd = QStringLiteral("</style>");
    QString body = text();
    if (body.startsWith(QLatin1String("<style>")))
        body = body.mid(body.indexOf(styleEnd) + styleEnd.size());
    if (body.contains(QLatin1String("<a "))) {
        const QString styled =
            QStringLiteral("<style>a { color: %1; }</style>").arg(color.name(QColor::HexArgb)) + body;
        if (styled != text())
            setText(styled);
    }
    m_following = false;
}

} // namespace velm
