#pragma once

#include "catalog/Model.h"

#include <QWidget>

#include <functional>
#include <optional>
#include "ui/kit/WidgetBase.h"

class QLabel;
class QPushButton;

namespace velm {

/// The read-only details of a model the user or the organisation added by
/// its endpoint: name, who manages it, provider, model id, API URL and the
/// key shown masked, and an Edit button (not for organisation models). All
/// values are plain text; long ones are cut in the middle.
class CustomModelDetailsPanel : public WidgetBase {
    Q_OBJECT
public:
    /// `organizationName`: the organisation's name from the stored policy
    /// record, none when there is none; read when the panel is built.
    CustomModelDetailsPanel(const Model& model, std::function<void()> onEdit,
                            std::function<std::optional<QString>()> organizationName = {}, QWidget* parent = nullptr);

    /// The key as shown: its first six characters and "...", "Not set" when
    /// there is none, nothing for an organisation model.
    static QString maskedAPIKey(const Model& model);
    /// The "API URL" value: scheme (https when none), "://" and the host.
    static QString apiURLText(const Model& model);

    /// The rows shown, label to value, in order.
    QList<std::pair<QString, QString>> rows() const { return m_rows; }
    QString organizationLine() const { return m_organizationLine; }
    QPushButton* editButton() const { return m_edit; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColors();

    QList<std::pair<QString, QString>> m_rows;
    QString m_organizationLine;
    QLabel* m_title;
    QList<QLabel*> m_labels;
    QLabel* m_organization = nullptr;
    QPushButton* m_edit;
    bool m_isOrgModel;
};

/// A label that shows one line of plain text cut in the middle when the
/// room is short.
class MiddleElidedLabel : public WidgetBase {
    Q_OBJECT
public:
    explicit MiddleElidedLabel(const QString& text, QWidget* parent = nullptr);
    QString text() const { return m_text; }
    void setColor(const QColor& color);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_color;
};

} // namespace velm
