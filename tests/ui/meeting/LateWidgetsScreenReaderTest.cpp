// Painted widgets that register their accessible interface as they are
// made, made while a screen reader already listens: read over the real
// accessibility bus, they are described by their own interface, not as
// plain widgets.
#include "support/AtspiClient.h"
#include "support/AtspiEventListener.h"
#include "support/EventLoop.h"
#include "support/ScreenReaderDesktop.h"
#include "support/SkipOrFail.h"

#include <gtest/gtest.h>

namespace {

using velm::test::AtspiNode;
using velm::test::ScreenReaderDesktop;

constexpr unsigned kSliderRole = 51; // AT-SPI's slider

TEST(LateWidgetsScreenReaderTest, WidgetsMadeWhileAReaderListensKeepTheirOwnDescription)
{
    if (!ScreenReaderDesktop::toolsInstalled())
        SKIP_OR_FAIL_UNDER_CI("Xvfb and dbus-daemon are needed for the accessibility bus");
    ScreenReaderDesktop desktop;
    const QString error = desktop.start();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // The reader listens before the application starts.
    velm::test::AtspiEventListener listener(desktop.sessionBusAddress(), 10000);
    ASSERT_TRUE(listener.listen({QStringLiteral("object:"), QStringLiteral("window:")}));
    ASSERT_EQ(desktop.launch(QStringLiteral(VELM_LATE_WIDGETS_ACCESSIBLE_APP)), "ready");
    velm::test::AtspiClient& reader = desktop.reader();

    std::optional<AtspiNode> pill;
    std::optional<AtspiNode> waveform;
    ASSERT_TRUE(velm::test::waitUntil(
        [&] {
            const std::optional<AtspiNode> root = desktop.application();
            pill = root ? reader.find(*root,
                                      [&](const AtspiNode& node) {
                                          return reader.name(node) == QStringLiteral("Claude, velmorandine");
                                      })
                        : std::nullopt;
            waveform = root ? reader.find(*root,
                                          [&](const AtspiNode& node) {
                                              return reader.name(node) == QStringLiteral("Playback position");
                                          })
                            : std::nullopt;
            return pill && waveform;
        },
        20000))
        << "pill found: " << pill.has_value() << ", waveform found: " << waveform.has_value();
    EXPECT_TRUE(reader.actionNames(*pill).contains(QStringLiteral("Disable for session")))
        << reader.actionNames(*pill).join(", ").toStdString();
    EXPECT_EQ(reader.role(*waveform), kSliderRole);
}

} // namespace
