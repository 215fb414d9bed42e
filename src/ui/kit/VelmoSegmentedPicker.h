#pragma once

#include "ui/kit/ColorScheme.h"

#include <QList>
#include <QVariant>
#include <QWidget>

#include <optional>
#include "ui/kit/WidgetBase.h"

class QVariantAnimation;

namespace velm {

class SpringAnimation;

/// The application's segmented control: text segments on a tinted rounded
/// track; the chosen one sits on a raised thumb that slides to a newly
/// chosen segment on a spring (response 0.3 s, damping 0.82; a jump with
/// reduced motion). Disabled options show but cannot be chosen; a drag of 40
/// points sideways or 20 vertically before the release cancels a click.
/// Tab reaches it (a click does not take the focus); Left and Right choose
/// the neighbouring segment, Space and Return choose the one under the
/// keyboard. Main thread only.
class VelmoSegmentedPicker : public WidgetBase {
    Q_OBJECT
public:
    struct Option {
        QVariant value;
        QString label;
    };

    explicit VelmoSegmentedPicker(QWidget* parent = nullptr);

    void setOptions(const QList<Option>& options);
    const QList<Option>& options() const { return m_options; }
    void setDisabledOptions(const QVariantList& disabled);

    /// The chosen option's value; invalid when none is chosen.
    QVariant selection() const { return m_selection; }
    /// Sets the choice (animated like a click); does not emit selectionChosen.
    void setSelection(const QVariant& value);
    /// Chooses the `index`th segment as a click on it does (emits
    /// selectionChosen); nothing for a disabled one.
    void choose(int index);
    bool isOptionDisabled(int index) const { return isDisabled(index); }
    /// The segment Space and Return act on: the chosen one, else the first.
    int keyboardIndex() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    /// Geometry, for painting and tests.
    QRectF segmentRect(int index) const;
    /// The thumb as drawn now (empty when nothing is selected).
    QRectF thumbRect() const;
    std::optional<int> hoveredIndex() const { return m_hovered; }
    std::optional<int> pressedIndex() const { return m_pressed; }

    static constexpr qreal kHeight = 28;
    static constexpr qreal kSegmentHeight = 24;
    static constexpr qreal kPadding = 2;
    static constexpr qreal kSpacing = 2;
    static constexpr qreal kLabelPadding = 10;

signals:
    /// The user chose `value` (also when it was already chosen).
    void selectionChosen(const QVariant& value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::optional<int> indexAt(QPointF position) const;
    std::optional<int> selectedIndex() const;
    bool isDisabled(int index) const;
    QFont labelFont(bool selected) const;
    void moveThumbTo(std::optional<int> index);
    void fadeTo(QVariantAnimation*& animation, qreal& value, qreal target, int ms);

    QList<Option> m_options;
    QVariantList m_disabled;
    QVariant m_selection;
    std::optional<int> m_hovered;
    std::optional<int> m_pressed;
    std::optional<int> m_pressIndexForRelease; ///< segment the press began on, disabled ones too
    QPointF m_pressPosition;
    QRectF m_thumb;
    qreal m_hoverAmount = 0;
    qreal m_pressAmount = 0;
    SpringAnimation* m_thumbAnimation = nullptr;
    QVariantAnimation* m_hoverAnimation = nullptr;
    QVariantAnimation* m_pressAnimation = nullptr;
};

} // namespace velm
