#pragma once

#include <QScrollArea>

#include <optional>

class QBoxLayout;
class QVBoxLayout;

namespace velm {

class TopEdgeTintBand;

/// The scrolling frame of a settings page: the content column centred, at
/// most `contentWidth` wide, padded, with the scroll bar shown. In the
/// scroll-under form the content starts below the top bar and scrolls
/// under the bar's tint band. The column follows the sidebar's collapse
/// through the layout, so page and sidebar move together.
class SettingsScrollView : public QScrollArea {
    Q_OBJECT
public:
    struct Padding {
        int horizontal = 16;
        int top = 16;
        int bottom = 20;
        std::optional<int> contentWidth = 550;
    };
    /// Where scroll content begins in the scroll-under form, less the 17
    /// points the frame reaches up under the bar (the tint band's top part
    /// lies in that reach, so content at rest starts at the band's foot).
    static constexpr int kScrollUnderReach = 17;
    static constexpr int kScrollUnderMargin = 48 - kScrollUnderReach;

    SettingsScrollView(Padding padding, bool scrollsUnderTopBar, QWidget* parent = nullptr);

    /// The content column: add the page's widgets here.
    QVBoxLayout* column() const { return m_column; }
    QWidget* columnWidget() const { return m_columnWidget; }
    TopEdgeTintBand* tintBand() const { return m_band; }
    const Padding& padding() const { return m_padding; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Padding m_padding;
    QWidget* m_columnWidget;
    QVBoxLayout* m_column;
    TopEdgeTintBand* m_band = nullptr;
};

} // namespace velm
