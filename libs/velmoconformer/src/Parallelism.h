// The process-wide thread count of the matrix products and the loops.
#pragma once

namespace velmoconformer {

int threadCount();
void setThreadCount(int threads);
/// Hands the thread count to Eigen's matrix products; each entry point calls it.
void useThreadCount();

} // namespace velmoconformer
