#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Qt WebEngine shares its OpenGL context with the widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qputenv("VELMORANDINE_NO_JOURNAL", "1");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
