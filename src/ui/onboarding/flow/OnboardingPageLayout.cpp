#include "ui/onboarding/flow/OnboardingPageLayout.h"

#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>

namespace velm::OnboardingPageLayout {

QVBoxLayout* column(QWidget* page, int extraTop)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(28, 28 + extraTop, 28, 28);
    layout->setSpacing(0);
    return layout;
}

QLabel* heading(const QString& text, int maxWidth, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(15);
    font.setWeight(QFont::Medium);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    label->setFixedWidth(maxWidth);
    return label;
}

QLabel* note(const QString& text, qreal points, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(int(points));
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace velm::OnboardingPageLayout
