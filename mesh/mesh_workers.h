// The mesh tool's worker threads: as many as the run budget gives (one per
// CPU of the process's affinity mask, fewer where descriptors or memory are
// short), the calling thread among them. Work is split into contiguous
// chunks of an index range, so what each index computes does not depend on
// the number of workers.
#ifndef QUORVELLINTAX_TOOLS_MESH_MESH_WORKERS_H_
#define QUORVELLINTAX_TOOLS_MESH_MESH_WORKERS_H_

#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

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

// Sorts *items by `less`, a strict total order (no two items equivalent, so
// the result is the one sorted sequence whatever the workers): a fixed set
// of pieces sorted on the workers, then merged pairwise, each round's merges
// on the workers too.
template <typename T, typename Less>
void sortOnWorkers(std::vector<T>* items, Less less) {
  constexpr size_t kPieces = 16;
  const size_t n = items->size();
  // Piece k's first index, without the product k * n (32-bit size_t).
  const auto bound = [n](size_t k) { return n / kPieces * k + std::min(k, n % kPieces); };
  const auto at = [items](size_t i) { return items->begin() + static_cast<std::ptrdiff_t>(i); };
  forEachChunk(kPieces, 1, [&](size_t begin, size_t end) {
    for (size_t k = begin; k < end; ++k) std::sort(at(bound(k)), at(bound(k + 1)), less);
  });
  for (size_t width = 1; width < kPieces; width *= 2) {
    forEachChunk(kPieces / (2 * width), 1, [&](size_t begin, size_t end) {
      for (size_t j = begin; j < end; ++j) {
        const size_t first = 2 * width * j;
        std::inplace_merge(at(bound(first)), at(bound(first + width)), at(bound(first + 2 * width)),
                           less);
      }
    });
  }
}

#endif  // QUORVELLINTAX_TOOLS_MESH_MESH_WORKERS_H_
