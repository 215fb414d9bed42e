#pragma once

#include "platform/DesktopSettingsLauncher.h"

#include <QStringList>

#include <functional>

namespace velm {

/// Opens a settings panel with the first installed program that has it:
/// the desktop's own settings (GNOME's, then KDE's), then the sound mixer
/// for sound. Nothing installed: nothing opens, and that is logged.
class ProgramSettingsLauncher final : public DesktopSettingsLauncher {
public:
    /// A program and its arguments.
    using Command = QStringList;
    /// Full path of an installed program; empty when absent.
    using Finder = std::function<QString(const QString& program)>;
    /// Starts a program detached; false when it could not start.
    using Starter = std::function<bool(const QString& path, const QStringList& arguments)>;

    ProgramSettingsLauncher(Finder find = {}, Starter start = {});
    bool open(Panel panel) override;
    /// The commands tried for a panel, in order.
    static QList<Command> candidates(Panel panel);

private:
    Finder m_find;
    Starter m_start;
};

} // namespace velm
