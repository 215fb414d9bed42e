// The command on PATH. A key bound to "velmorandine velmorandine://record"
// runs it at every press: it hands the link to the running instance in plain
// POSIX, without loading Qt or the application's libraries, and ends. Only
// when no instance of this user's answers does it become the application
// (the program beside it, started in its place, with the same arguments).
#include "app/LinkHandOver.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* kProgramFileName = "velmorandine-program";

/// This command's own absolute path, empty when the system does not say.
std::string ownPath()
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    return std::string(path, size_t(length));
}

} // namespace

int main(int argc, char** argv)
{
    if (const auto status = velm::LinkHandOver::endStatusForCommandLine(argc, argv))
        return *status;
    const std::string command = ownPath();
    const size_t slash = command.rfind('/');
    if (slash == std::string::npos) {
        std::fprintf(stderr, "velmorandine: cannot find where the program is installed\n");
        return 127;
    }
    const std::string program = command.substr(0, slash + 1) + kProgramFileName;
    // The application writes this command, not its own file, into the
    // desktop entries it registers, so that links reach it the fast way.
    ::setenv(velm::LinkHandOver::kCommandVariable, command.c_str(), 1);
    ::execv(program.c_str(), argv);
    std::fprintf(stderr, "velmorandine: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    return 127;
}
