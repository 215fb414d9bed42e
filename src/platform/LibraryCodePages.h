#pragma once

#include <cstdint>
#include <set>
#include <string>

namespace velm {

/// The machine code of the shared libraries a process loaded after a point
/// it marked. A library loaded for a moment's work (the OpenGL driver of a
/// half-second animation, with its compiler) keeps every page of code it
/// ran resident for the rest of the process; handing those pages back keeps
/// the libraries loaded and working, their code read in again from the page
/// cache when it next runs. Only code is handed back, never data a library
/// wrote. Main thread only.
class LibraryCodePages {
public:
    /// Marks now: the libraries loaded so far stay as they are.
    static LibraryCodePages markNow();
    /// A mark before anything was loaded: every library counts as loaded since.
    LibraryCodePages() = default;

    /// Hands back the resident code pages of the libraries loaded since the
    /// mark; returns how many bytes of code that covered (resident or not).
    std::uint64_t releaseLoadedSince() const;

    /// The process's mark before its first OpenGL context, taken by the
    /// first call: whoever makes a context calls this just before.
    static const LibraryCodePages& beforeOpenGl();

    /// Whether `file` was loaded before the mark.
    bool loadedBefore(const std::string& file) const { return m_before.count(file) > 0; }

private:
    std::set<std::string> m_before;
};

} // namespace velm
