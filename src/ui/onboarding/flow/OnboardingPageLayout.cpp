#include "ui/onboarding/flow/OnboardingPageLayout.h"

#include <QLabel>
#include <QPalette>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace velm::OnboardingPageLayout {

namespace {

/// A wrapping label that asks its layout for the height of all its lines at
/// the width it is given (a box layout otherwise measures an aligned label
/// at its own width and keeps one line), and for its one-line width where
/// there is room for it.
class WrappingLabel final : public QLabel {
public:
    using QLabel::QLabel;

    QSize sizeHint() const override
    {
        QSize size = withWrappedHeight(QLabel::sizeHint());
        const int oneLine = fontMetrics().horizontalAdvance(text()) + 2 * margin() + 1;
        size.setWidth(std::max(size.width(), std::min(oneLine, maximumWidth())));
        return size;
    }
    QSize minimumSizeHint() const override { return withWrappedHeight(QLabel::minimumSizeHint()); }
    // An aligned item is asked for the height at the layout's whole width,
    // wider than a label of fixed width ever is.
    int heightForWidth(int width) const override { return QLabel::heightForWidth(std::min(width, maximumWidth())); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        if (event->size().width() != event->oldSize().width())
            updateGeometry();
    }

private:
    QSize withWrappedHeight(QSize size) const
    {
        // A fixed width is known before the first layout pass.
        const int given = minimumWidth() == maximumWidth() ? maximumWidth() : width();
        if (given > 0)
            size.setHeight(std::max(size.height(), heightForWidth(given)));
        return size;
    }
};

} // namespace

QVBoxLayout* column(QWidget* page, int extraTop)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(28, 28 + extraTop, 28, 28);
    layout->setSpacing(0);
    return layout;
}

QLabel* heading(const QString& text, int maxWidth, QWidget* parent)
{
    auto* label = new WrappingLabel(text, parent);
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
    auto* label = new WrappingLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(int(points));
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace velm::OnboardingPageLayout
