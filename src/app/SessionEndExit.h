#pragma once

namespace velm {

class ApplicationLifecycle;

/// The desktop session may end under the application: when its display goes
/// away, the toolkit and Xlib end the process with exit() from inside the
/// event loop. The services on main's stack are then never destroyed, and
/// their threads (the sound server's loops among them) run on while exit()
/// destroys the static objects they use, the logger first among them. While
/// one of these is alive (around the event loop), the display's end is caught
/// before exit() begins (Xlib's I/O error handler, the toolkit's warning that
/// precedes its exit): what the lifecycle's participants hold is closed at
/// once and the process ends without running the static destructors. Main
/// thread only.
class SessionEndExit {
public:
    explicit SessionEndExit(ApplicationLifecycle& lifecycle);
    ~SessionEndExit();
    SessionEndExit(const SessionEndExit&) = delete;
    SessionEndExit& operator=(const SessionEndExit&) = delete;
};

} // namespace velm
