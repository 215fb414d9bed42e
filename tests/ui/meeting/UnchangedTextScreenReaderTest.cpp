// Meeting widgets set again to what they already say tell a listening
// screen reader nothing; a real change of a name or description is told once.
#include "support/AtspiClient.h"
#include "support/AtspiEventListener.h"
#include "support/EventLoop.h"
#include "support/ScreenReaderDesktop.h"
#include "support/SkipOrFail.h"

#include <gtest/gtest.h>

namespace {

using velm::test::AtspiEventListener;
using velm::test::ScreenReaderDesktop;

const QString kNameChange = QStringLiteral("object:property-change:accessible-name");
const QString kDescriptionChange = QStringLiteral("object:property-change:accessible-description");

TEST(UnchangedTextScreenReaderTest, OnlyARealChangeIsAnnounced)
{
    if (!ScreenReaderDesktop::toolsInstalled())
        SKIP_OR_FAIL_UNDER_CI("Xvfb and dbus-daemon are needed for the accessibility bus");
    ScreenReaderDesktop desktop;
    const QString error = desktop.start();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    AtspiEventListener listener(desktop.sessionBusAddress(), 10000);
    ASSERT_TRUE(listener.listen({QStringLiteral("object:")}, {QStringLiteral("object:property-change")}));
    ASSERT_EQ(desktop.launch(QStringLiteral(VELM_UNCHANGED_TEXT_ACCESSIBLE_APP)), "ready");
    desktop.program().write("go\n");

    // What the widgets told of their names and descriptions since they were shown.
    const auto changes = [&] {
        QList<AtspiEventListener::Event> found;
        for (const AtspiEventListener::Event& event : listener.events())
            if (event.kind == kNameChange || event.kind == kDescriptionChange)
                found << event;
        return found;
    };
    const auto told = [&](const QString& kind, const QString& name) {
        int count = 0;
        for (const AtspiEventListener::Event& event : changes())
            count += event.kind == kind && event.name.contains(name) ? 1 : 0;
        return count;
    };
    ASSERT_TRUE(velm::test::waitUntil(
        [&] { return told(kNameChange, QStringLiteral("Interview")) > 0 && told(kDescriptionChange, {}) > 0; },
        20000))
        << "heard " << changes().size() << " changes";
    QStringList heard;
    for (const AtspiEventListener::Event& event : changes())
        heard << event.kind + QStringLiteral(" \"") + event.name + QLatin1Char('"');
    // One name change of the button, one description change of the card,
    // nothing for setting either to what it said.
    EXPECT_EQ(changes().size(), 2) << heard.join(", ").toStdString();
    EXPECT_EQ(told(kNameChange, QStringLiteral("Interview")), 1) << heard.join(", ").toStdString();
    EXPECT_EQ(told(kNameChange, QStringLiteral("Meeting happening now")), 0) << heard.join(", ").toStdString();
}

} // namespace
