#pragma once

#include "ui/dialogs/WarningConfig.h"

#include <QAbstractButton>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// A button of the warning card: its text in the 13-point medium UI font on a
/// capsule, filled as its role says, with the kit's focus ring while Tab
/// put the keyboard on it; the card binds Tab, Return and Escape.
/// Main thread only.
class WarningCardButton : public ButtonBase {
    Q_OBJECT
public:
    enum class Kind { primary, secondary };
    static constexpr int kHeight = 28;
    static const QColor kAccentBlue;

    WarningCardButton(Kind kind, PrimaryButtonRole role, const QString& text, QWidget* parent = nullptr);

    void setRole(PrimaryButtonRole role);
    /// Text and capsule colours for a kind, role and appearance.
    static QColor textColor(Kind kind, PrimaryButtonRole role, ColorScheme scheme);
    static QColor fillColor(Kind kind, PrimaryButtonRole role, ColorScheme scheme);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind m_kind;
    PrimaryButtonRole m_role;
};

} // namespace velm
