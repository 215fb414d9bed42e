// The recorder pill's two-channel meeting bars, drawn since by the painter
// the toolbar's level indicator shares, must look exactly as the pill drew
// them itself before.
#include "ui/kit/ManualScheduler.h"
#include "ui/pill/MeetingDualWaveformPainter.h"
#include "ui/pill/PillFakes.h"
#include "ui/pill/PillView.h"
#include "ui/pill/PillViewModel.h"
#include "ui/pill/RecorderPillState.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace velm::test {
namespace {

/// The pill's own bar drawing as it stood before the shared painter, kept
/// word for word as the reference.
void paintFormerPillBars(QPainter& painter, const QRectF& chrome, const MeetingPillSource::Levels& levels)
{
    // A bar's level index is its distance from the centre bar, so both sides mirror each other and
    // entry 0 drives bar 3. A list too short for a bar counts as level 0. Bar 1 with {50, 40, 31,
    // 12} and gain 1 has m = 2: 31 / 50 = 0.62, times the taper 0.833, times 21, gives about 10.9.
    const auto heightOf = [](const std::vector<int>& list, int bar, qreal gain) {
        const int m = std::abs(bar - 3);
        const qreal f = m < int(list.size()) ? std::min(list[std::size_t(m)] / 50.0 * gain, 1.0) : 0.0;
        return std::max<qreal>(2, (1 - 0.25 * m / 3.0) * f * 21);
    };
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 7; ++i) {
        const qreal t = i / 6.0;
        // A second taper leans each channel to its own side: the microphone peaks at 0.68 of the
        // width, the system channel at 0.32. At t = 0 the microphone's distance ratio is 1.05,
        // capped to 1, which leaves a quarter of the height. The outer max restores the minimum of
        // 2 that this factor can undercut.
        const qreal mic = std::max<qreal>(2, heightOf(levels.microphone, i, 1.0) *
                                                 (1 - 0.75 * std::min(std::abs(t - 0.68) / 0.65, 1.0)));
        const qreal system = std::max<qreal>(2, heightOf(levels.system, i, 0.75) *
                                                    (1 - 0.75 * std::min(std::abs(t - 0.32) / 0.65, 1.0)));
        // The overlap is 40 % of the taller bar but no more than the shorter one: 20 and 12 give
        // 8, 20 and 5 give 5.
        const qreal overlap = std::max<qreal>(2, std::min(0.4 * std::max(mic, system), std::min(mic, system)));
        // Seven bars of width 2 at a pitch of 4 span 26, centred in a slot of 30, so the first
        // starts 2 in.
        const qreal x = chrome.left() + (30 - 26) / 2.0 + 4 * i;
        const qreal mid = chrome.center().y();
        // The order is the stacking order: the colours are opaque, so the overlap has to come last
        // to stay visible.
        const std::pair<qreal, QColor> layers[] = {{mic, QColor(QStringLiteral("#93E921"))},
                                                   {system, QColor(QStringLiteral("#0FB7FA"))},
                                                   {overlap, QColor(QStringLiteral("#D0FDF6"))}};
        for (const auto& [h, colour] : layers) {
            painter.setBrush(colour);
            painter.drawRoundedRect(QRectF(x, mid - h / 2, 2, h), std::min(h / 2, 1.0), std::min(h / 2, 1.0));
        }
    }
}

class RecorderPillMeetingBarsTest : public ::testing::Test {
protected:
    RecorderPillState m_pillState;
    FakeMeeting m_meeting;
    NotificationCenter m_bus;
    ManualScheduler m_time;
    // Built from the four members above, so it has to stay declared after them.
    PillViewModel m_model{{m_pillState, m_meeting, m_bus, m_time}};

    QImage render(PillView& pill, qreal ratio)
    {
        QImage image((QSizeF(pill.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        // A new QImage holds undefined pixels; without the fill two equal renders could differ.
        image.fill(Qt::black);
        pill.render(&image);
        return image;
    }
};

TEST_F(RecorderPillMeetingBarsTest, ThePillsMeetingBarsMatchItsFormerDrawing)
{
    m_meeting.meetingState = MeetingPillSource::State::recording;
    m_model.isVisibleMeetingChrome = true;
    m_model.meetingPillEntered = true;
    ASSERT_TRUE(m_model.showsMeetingPill());
    ASSERT_TRUE(m_model.drawsCapsule());
    PillView pill(m_model, m_bus);
    pill.resize(pill.sizeHint().expandedTo(QSize(200, 60)));

    struct Case {
        const char* name;
        MeetingPillSource::Levels levels;
    };
    // Silence still draws stubs of height 2. The last case goes past full scale and below zero,
    // and its fifth microphone entry is one no bar reads, as the distance ends at 3.
    const std::vector<Case> cases{
        {"silence", {}},
        {"speech on the microphone", {{50, 40, 31, 12}, {}}},
        {"speech on the system channel", {{}, {44, 50, 20, 7}}},
        {"both, and levels out of range", {{60, 25, 3, 0, 9}, {-5, 50, 35, 50}}},
    };
    for (const qreal ratio : {1.0, 2.0}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at ratio " + std::to_string(ratio));
            m_meeting.meetingLevels = c.levels;
            m_model.isShownMeetingPeople = true;
            const QImage shown = render(pill, ratio);

            // The same pill without its bars, the former drawing added on top.
            m_model.isShownMeetingPeople = false;
            QImage expected = render(pill, ratio);
            {
                // The block ends the painter before the image is compared.
                QPainter painter(&expected);
                painter.setRenderHint(QPainter::Antialiasing);
                const QRectF capsule = pill.capsuleRect();
                // The former drawing uses only the left edge and the vertical centre of this
                // rectangle.
                const QRectF chrome(capsule.left() + 6 + 4.8, capsule.top(), 78 + m_model.meetingTimerExtraWidth,
                                    capsule.height());
                paintFormerPillBars(painter, chrome, c.levels);
            }
            // The flag is still off here, so this tells a pill without bars from one whose bars
            // differ.
            EXPECT_NE(shown, render(pill, ratio)) << "the bars are drawn at all";
            EXPECT_EQ(shown, expected);
        }
    }
}

} // namespace
} // namespace velm::test
