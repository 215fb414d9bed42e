#pragma once

namespace velm {

class ApplicationLifecycle;

/// The display can go away under the application (the X server crashed, or
/// ended before the session said it ends): the toolkit and Xlib then end the
/// process with exit() from inside the event loop. The services on main's
/// stack are never destroyed, and their threads (the sound server's loops
/// among them) run on while exit() destroys the static objects they use, the
/// logger first among them. While one of these is alive (around the event
/// loop), the display's loss is caught before exit() begins (Xlib's I/O error
/// handler, the toolkit's warning that precedes its exit): what the
/// lifecycle's participants still hold is closed at once and the process
/// ends without running the static destructors, as a crash the next start's
/// recovery takes up. The session's end is not learned here: the session
/// tells it (ApplicationLifecycle::endSession). Main thread only.
class SessionEndExit {
public:
    explicit SessionEndExit(ApplicationLifecycle& lifecycle);
    ~SessionEndExit();
    SessionEndExit(const SessionEndExit&) = delete;
    SessionEndExit& operator=(const SessionEndExit&) = delete;
};

} // namespace velm
