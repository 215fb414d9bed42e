#pragma once

#include <QPointer>
#include <QWidget>
#include "ui/kit/WidgetBase.h"

class QScrollBar;

namespace velm {

/// The opaque band behind the transcript's search and speaker buttons: once
/// the list scrolls, its rows pass under the band instead of showing through
/// the buttons. It follows the buttons' place and visibility and fades in
/// over the first points of scrolling, so the first row is not covered at
/// rest. It fills with the list's window colour, the colour its edge fades
/// are drawn in. Decorative: no input, not in the accessibility tree. Main thread only.
class MeetingTranscriptToolsStrip : public WidgetBase {
    Q_OBJECT
public:
    /// Placed inside `list` (the transcript) under `tools`, its buttons.
    MeetingTranscriptToolsStrip(QWidget& list, QWidget& tools, QScrollBar& scroll);

    /// How opaque the band is: 0 at the top of the list, 1 from `kFadeDistance`.
    double shownAmount() const { return m_amount; }

    static constexpr int kFadeDistance = 16;
    /// Room below the buttons that the band also covers.
    static constexpr int kBottomMargin = 6;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    QPointer<QWidget> m_list;
    QPointer<QWidget> m_tools;
    QPointer<QScrollBar> m_scroll;
    double m_amount = 0;
};

} // namespace velm
