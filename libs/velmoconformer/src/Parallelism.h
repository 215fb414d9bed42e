// The process-wide thread count of the matrix products and the loops.
#pragma once

namespace velmoconformer {

int threadCount();
void setThreadCount(int threads);
/// Whether a loop of about `operations` multiply-adds is worth waking
/// threads for; small ones run on the calling thread.
bool worthThreads(long long operations);
/// Hands the thread count to Eigen's matrix products; each entry point calls it.
void useThreadCount();

} // namespace velmoconformer
