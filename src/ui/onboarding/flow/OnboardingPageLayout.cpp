#include "ui/onboarding/flow/OnboardingPageLayout.h"

#include "ui/kit/ColorScheme.h"
#include "ui/kit/KitColors.h"

#include <QEvent>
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

    /// Ink at an opacity instead of the palette's grey: it follows what the
    /// glow lays under it, so it reads on the glow's darkest frame too.
    void setInkOverGlow()
    {
        m_inkOverGlow = true;
        applyInk();
    }

protected:
    void changeEvent(QEvent* event) override
    {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::PaletteChange)
            applyInk();
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        if (event->size().width() != event->oldSize().width())
            updateGeometry();
    }

private:
    void applyInk()
    {
        if (!m_inkOverGlow)
            return;
        const QColor ink = readableSecondaryText(colorSchemeOf(palette()));
        // Setting it sends another palette change: set only what differs.
        if (palette().color(foregroundRole()) == ink)
            return;
        QPalette colours = palette();
        colours.setColor(foregroundRole(), ink);
        setPalette(colours);
    }

    bool m_inkOverGlow = false;

    QSize withWrappedHeight(QSize size) const
    {
        // A fixed width is known before the first layout pass.
        const int given = minimumWidth() == maximumWidth() ? maximumWidth() : width();
        if (given > 0)
            size.setHeight(std::max(size.height(), heightForWidth(given)));
        return size;
    }
};

WrappingLabel* makeNote(const QString& text, qreal points, QWidget* parent)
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
    return makeNote(text, points, parent);
}

QLabel* noteOverGlow(const QString& text, qreal points, QWidget* parent)
{
    WrappingLabel* label = makeNote(text, points, parent);
    label->setInkOverGlow();
    return label;
}

void focusStart(QWidget* page)
{
    int guard = 0;
    for (QWidget* next = page->nextInFocusChain(); next && next != page && guard < 500;
         next = next->nextInFocusChain(), ++guard) {
        if (page->isAncestorOf(next) && next->isVisibleTo(page) && next->isEnabled() &&
            (next->focusPolicy() & Qt::TabFocus)) {
            next->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    for (QLabel* label : page->findChildren<QLabel*>())
        if (label->isVisibleTo(page) && !label->text().isEmpty()) {
            label->setFocus(Qt::OtherFocusReason);
            return;
        }
    page->setFocus(Qt::OtherFocusReason);
}

} // namespace velm::OnboardingPageLayout
