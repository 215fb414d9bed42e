#pragma once

#include "DesktopSession.h"

#include "accessibility/AxManager.h"
#include "platform/linux/AtspiFocusedElementReader.h"
#include "platform/linux/DbusAccessibilityStatus.h"
#include "platform/linux/EwmhFrontmostApplication.h"

#include <gtest/gtest.h>

#include <memory>

namespace velm::test {

/// Each test gets the accessible test application in front of a private
/// desktop (Xvfb, session bus, AT-SPI bus), and the real Linux backends.
class AccessibilityDesktopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    void SetUp() override;
    void TearDown() override;

    /// Starts the application with `arguments`, puts it in front and waits
    /// until its focused element can be read.
    void startApplication(const QStringList& arguments = {});
    /// Sends a command and waits until `condition` holds (read again and
    /// again, as the application applies changes in its own time).
    void commandAndWait(const QString& command, const std::function<bool()>& condition);

    static inline std::unique_ptr<DesktopSession> session;
    static inline QString sessionError;

    std::unique_ptr<TestApplication> application;
    std::unique_ptr<DbusAccessibilityStatus> status;
    std::unique_ptr<EwmhFrontmostApplication> frontmost;
    std::unique_ptr<AtspiFocusedElementReader> reader;
    std::unique_ptr<AxManager> manager;
};

} // namespace velm::test
