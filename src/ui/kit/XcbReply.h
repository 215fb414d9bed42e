#pragma once

#include <cstdlib>
#include <memory>

namespace velm {

// xcb hands each reply over as memory of malloc's, for the caller to free.
struct XcbReplyFree {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply> using XcbReply = std::unique_ptr<Reply, XcbReplyFree>;

} // namespace velm
