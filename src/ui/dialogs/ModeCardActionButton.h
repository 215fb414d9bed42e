#pragma once

#include <QAbstractButton>
#include "ui/kit/WidgetBase.h"

namespace velm {

/// The compact pill text button of mode cards: white on "#0091FF" when
/// prominent, else the label colour on a faint fill; drawn at 0.6 opacity
/// and deaf to clicks when disabled. Main thread only.
class ModeCardActionButton : public ButtonBase {
    Q_OBJECT
public:
    static const QColor kProminentFill;
    static constexpr qreal kCornerRadius = 5;
    static constexpr int kHorizontalPadding = 7;
    static constexpr int kVerticalPadding = 3;
    static constexpr qreal kDisabledOpacity = 0.6;

    ModeCardActionButton(const QString& title, bool isDisabled, bool isProminent, QWidget* parent = nullptr);

    bool isProminent() const { return m_prominent; }
    void setProminent(bool prominent);
    void setDisabled(bool disabled) { setEnabled(!disabled); }

    /// Text and fill colours of a look.
    static QColor textColor(bool prominent, bool dark);
    static QColor fillColor(bool prominent, bool dark);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool m_prominent;
};

/// The mode card's model-update button: `applyingTitle`, disabled, while the
/// update is applied, else `title`; never prominent.
class ModeUpdateAvailableButton : public ModeCardActionButton {
    Q_OBJECT
public:
    ModeUpdateAvailableButton(const QString& title, const QString& applyingTitle, bool isApplying,
                              QWidget* parent = nullptr);

    bool isApplying() const { return m_applying; }
    void setApplying(bool applying);

private:
    QString m_title;
    QString m_applyingTitle;
    bool m_applying = false;
};

} // namespace velm
