// The mesh tool's worker threads: as many as the run budget gives (one per
// CPU of the process's affinity mask, fewer where descriptors or memory are
// short), the calling thread among them. Work is split into contiguous
// chunks of an index range, so what each index computes does not depend on
// the number of workers.
#ifndef QUORVELLINTAX_TOOLS_MESH_MESH_WORKERS_H_
#define QUORVELLINTAX_TOOLS_MESH_MESH_WORKERS_H_

#include <cstddef>
#include <functional>

// The most workers the tool starts.
constexpr unsigned MAX_MESH_WORKERS = 4096;

// The run budget's workers (toolkit/run_budget.h) for `tasks` independent
// pieces of work, at least 1 and at most MAX_MESH_WORKERS.
unsigned meshWorkerCount(int tasks);

// Starts up to workers - 1 threads running work() beside the calling
// thread's own call and waits for all of them. A thread that cannot be
// started (no resources, no memory) leaves fewer workers; work() must take
// its share from a common counter. The first exception thrown by a call is
// thrown again here once all have ended.
void runOnWorkers(unsigned workers, const std::function<void()>& work);

// work(begin, end) over [0, count) in chunks of at least minChunk indices,
// on the workers of the run budget. Should a call run out of memory beside
// the others, the whole range is done again in the calling thread alone, so
// work() must give the same result when a range is done twice.
void forEachChunk(size_t count, size_t minChunk, const std::function<void(size_t, size_t)>& work);

#endif  // QUORVELLINTAX_TOOLS_MESH_MESH_WORKERS_H_
