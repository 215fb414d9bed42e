#pragma once

#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QAbstractButton;

namespace velm {

class AppActivationComponent;

/// The activation side sheet, 400 points wide: a header with a back button
/// and the title "Activate for apps", a hairline, and the activation
/// component. The back button closes the enclosing side sheet. Main thread
/// only.
class ActivationSideSheetContent : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kWidth = 400;

    /// Takes `component` into the sheet.
    explicit ActivationSideSheetContent(AppActivationComponent* component, QWidget* parent = nullptr);

    AppActivationComponent* component() const { return m_component; }
    QAbstractButton* backButton() const { return m_back; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppActivationComponent* m_component;
    QAbstractButton* m_back;
    QWidget* m_separator;
};

} // namespace velm
