#pragma once

#include "ui/history/RecordingDisplayMode.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>
#include "ui/kit/WidgetBase.h"

class QVariantAnimation;

namespace velm {

/// The segmented control of a recording's display modes ("AI Processed",
/// "Original", "Speakers" or "Segmented"); the selection is marked by an
/// indicator that slides to the chosen option. Main thread only.
class DisplayModePicker : public WidgetBase {
    Q_OBJECT
public:
    static constexpr int kButtonHorizontalPadding = 8;
    static constexpr int kButtonHeight = 22;
    static constexpr int kPadding = 3;

    struct Option {
        QString label;
        DisplayMode mode;
    };

    DisplayModePicker(DisplayMode mode, bool hasSpeakers, bool hasLlmResult, QWidget* parent = nullptr);

    static QList<Option> optionsFor(bool hasSpeakers, bool hasLlmResult);
    QList<Option> options() const { return optionsFor(m_hasSpeakers, m_hasLlmResult); }
    /// Label width in the 11-point medium font plus the padding on both sides.
    int optionWidth(const Option& option) const;

    DisplayMode displayMode() const { return m_displayMode; }
    /// Changes the selection from outside: labels at once, indicator sliding.
    void setDisplayMode(DisplayMode mode);
    /// Where the indicator is drawn now (x and width inside the options), none without a match.
    std::optional<QRectF> indicatorRect() const;
    /// Where it is heading.
    std::optional<QRectF> indicatorTarget() const;
    /// The option at a point, for clicks.
    std::optional<DisplayMode> modeAt(QPointF point) const;
    void finishAnimation();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    /// The user chose another option.
    void displayModeChosen(DisplayMode mode);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QFont labelFont() const;
    void slideIndicatorTo(DisplayMode mode, bool animated);

    DisplayMode m_displayMode;
    bool m_hasSpeakers;
    bool m_hasLlmResult;
    std::optional<DisplayMode> m_indicatorMode;
    QRectF m_indicatorFrom;
    QRectF m_indicatorNow;
    QVariantAnimation* m_slide;
};

} // namespace velm
