#pragma once

#include "catalog/Model.h"

#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QLabel;

namespace velm {

/// The tooltip card of a model row: the name (with a cloud mark and
/// "(English)" where they apply), the description, the speed and accuracy
/// meters and the download size. The tooltip panel draws the card around it.
class ModelPickerHoverCard : public WidgetBase {
    Q_OBJECT
public:
    explicit ModelPickerHoverCard(Model model, QWidget* parent = nullptr);

    const Model& model() const { return m_model; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* descriptionLabel() const { return m_description; }
    /// Null when the model has no size worth telling.
    QLabel* sizeLabel() const { return m_size; }

private:
    Model m_model;
    QLabel* m_title = nullptr;
    QLabel* m_description = nullptr;
    QLabel* m_size = nullptr;
};

/// One fact of the hover card: a label in a fixed column and a bar filled
/// in blue for a value on the 0 to 10 scale.
class ModelPickerMeter : public WidgetBase {
    Q_OBJECT
public:
    ModelPickerMeter(QString label, int value, QWidget* parent = nullptr);

    int value() const { return m_value; }
    const QString& label() const { return m_label; }
    /// The bar's area in this widget.
    QRectF barRect() const;
    /// The width of the label column: the text "XXXXXXXXXX" in the label font.
    static qreal labelColumnWidth(const QFont& font);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
    int m_value;
};

/// The card beside a remove button that tells what removing does, on the
/// panel plate with its shadow margin. 250 points wide.
class ModelPickerDeleteCard : public WidgetBase {
    Q_OBJECT
public:
    static constexpr qreal kWidth = 250;
    static constexpr qreal kShadowRadius = 10;

    explicit ModelPickerDeleteCard(QWidget* parent = nullptr);

    QRectF plateRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_title;
    QLabel* m_message;
};

} // namespace velm
