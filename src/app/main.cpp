#include "app/ApplicationDelegate.h"
#include "app/ApplicationEntry.h"
#include "app/DesktopSessionBackends.h"
#include "app/LinkHandOver.h"
#include "app/ProgramCommand.h"
#include "util/FreedMemory.h"

#include <QApplication>

#include <memory>

int main(int argc, char** argv)
{
    // Before anything of Qt, the display or the settings: a key bound to a
    // link reaches the running instance in milliseconds, display or not.
    if (const auto status = velm::LinkHandOver::endStatusForCommandLine(argc, argv))
        return *status;
    velm::FreedMemory::reuseFreedBlocks();
    velm::ProgramCommand::takeFromEnvironment();
    velm::chooseQtPlatform();
    std::unique_ptr<velm::ApplicationDelegate> delegate;
    return velm::runApplication(argc, argv, [&delegate](velm::LaunchContext& context) {
        delegate = std::make_unique<velm::ApplicationDelegate>(context);
        // The services go while the application object still exists.
        QObject::connect(&context.application, &QCoreApplication::aboutToQuit, [&delegate] { delegate.reset(); });
        delegate->launch();
    });
}
