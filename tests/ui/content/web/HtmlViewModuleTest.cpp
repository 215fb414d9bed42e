// The HTML module as the application loads it: a plugin found in the build
// tree, driven only through the interface the views see.
#include "ui/content/HtmlViewModule.h"

#include "support/LogCapture.h"

#include <QOpenGLContext>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace velm;

TEST(HtmlViewModuleTest, TheModuleLoadsAtTheFirstViewAndItsViewsReportTheirHeight)
{
    // Has to be capturing before the first view is made, because the module is loaded, and the
    // load logged, at that moment.
    test::LogCapture logs;
    QWidget window;
    window.resize(420, 300);
    HtmlViewOptions options;
    options.topScrollFade = true;
    HtmlViewInterface* view = HtmlViewModule::createView(options, &window);
    ASSERT_NE(view, nullptr) << HtmlViewModule::loadError().toStdString();
    EXPECT_TRUE(HtmlViewModule::loadError().isEmpty());
    EXPECT_EQ(view->widget()->parentWidget(), &window);

    // Negative, so that the wait below ends only once the callback has delivered a real height.
    double reported = -1;
    view->onContentHeightChanged(&window, [&reported](double height) { reported = height; });
    view->widget()->resize(420, 240);
    window.show();
    HtmlViewState state;
    state.body = QStringLiteral("<p>one</p><p>two</p><p>three</p>");
    view->setState(state);
    // The height arrives through the event loop, which this wait keeps running. The limit is
    // generous because the web engine may have to start first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reported > 0; }, 20000));
    // The getter and the callback must agree on the height.
    EXPECT_EQ(view->contentHeight(), reported);
    // Log lines of the module reach the application's logger.
    EXPECT_GE(logs->count(QStringLiteral("HTML view module loaded from")), 1);

    // A second view comes from the module already loaded.
    HtmlViewInterface* second = HtmlViewModule::createView({}, &window);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, view);
}

TEST(HtmlViewModuleTest, AMissingModuleIsReportedAndTheNextViewLooksAgain)
{
    test::LogCapture logs;
    QWidget window;
    // Uses the module's real file name in a folder that does not exist, so the lookup fails on the
    // path and not on the name.
    const QString missing = QStringLiteral("/nonexistent/velm-test/") + HtmlViewModule::fileName();
    HtmlViewModule::setSearchPaths({missing});
    EXPECT_EQ(HtmlViewModule::createView({}, &window), nullptr);
    // The error names the path that was tried, which tells the user where the module was expected.
    EXPECT_TRUE(HtmlViewModule::loadError().contains(missing));
    EXPECT_GE(logs->count(QStringLiteral("could not be loaded")), 1);

    // An empty list brings back the default lookup. The next view must then load the module and
    // clear the old error, so one failure is not remembered for good.
    HtmlViewModule::setSearchPaths({});
    EXPECT_NE(HtmlViewModule::createView({}, &window), nullptr);
    EXPECT_TRUE(HtmlViewModule::loadError().isEmpty());
}

TEST(HtmlViewModuleTest, AWarmUpLoadsASpareThatTheNextViewShows)
{
    // Called with the same options as the view made below and before any widget exists.
    EXPECT_TRUE(HtmlViewModule::prepare({}));
    EXPECT_TRUE(HtmlViewModule::loadError().isEmpty());
    // The view made next shows its content (from the spare).
    QWidget window;
    window.resize(420, 300);
    HtmlViewInterface* view = HtmlViewModule::createView({}, &window);
    ASSERT_NE(view, nullptr);
    double reported = -1;
    view->onContentHeightChanged(&window, [&reported](double height) { reported = height; });
    view->widget()->resize(420, 240);
    window.show();
    HtmlViewState state;
    state.body = QStringLiteral("<p>after the warm-up</p>");
    view->setState(state);
    // A positive height shows that the view works and has laid out the new body after the warm-up,
    // whatever was loaded before.
    EXPECT_TRUE(QTest::qWaitFor([&] { return reported > 0; }, 20000));
}
