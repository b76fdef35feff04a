// The box fit's point workers: every item of a job taken exactly once, in
// whole chunks, for any number of workers, items and chunk size; one set of
// workers serving many jobs in a row, as the fit's solver calls it.
#include "calibrate/point_workers.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace {

struct Case {
  size_t workers, count, chunk;
};

TEST(PointWorkers, TakesEveryItemOnceInWholeChunks) {
  const Case cases[] = {
      {1, 0, 256},     {1, 1000, 256}, {4, 0, 256}, {4, 1, 256},  {4, 256, 256},  {4, 257, 256},
      {4, 10000, 256}, {15, 180, 4},   {15, 7, 1},  {3, 1000, 0}, {64, 5000, 16}, {2, 513, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.workers << " workers, " << c.count << " items, chunks of " << c.chunk);
    PointWorkers workers(c.workers);
    for (int job = 0; job < 3; ++job) {
      std::vector<int> taken(c.count, 0);
      std::vector<char> badChunk(c.count, 0);
      workers.runChunks(c.count, c.chunk, [&](size_t first, size_t last) {
        const size_t chunk = c.chunk > 0 ? c.chunk : 1;
        // A chunk starts on a multiple of the chunk size and ends at the
        // next or at the end, unless one worker took the whole job.
        const bool whole = first == 0 && last == c.count;
        const bool aligned = first % chunk == 0 && (last - first == chunk || last == c.count);
        for (size_t i = first; i < last; ++i) {
          ++taken[i];
          if (!whole && !aligned) badChunk[i] = 1;
        }
      });
      for (size_t i = 0; i < c.count; ++i) {
        ASSERT_EQ(taken[i], 1) << "item " << i << " of job " << job;
        ASSERT_FALSE(badChunk[i]) << "item " << i;
      }
    }
  }
}

TEST(PointWorkers, ManyJobsInARowGiveWhatOneWorkerGives) {
  // A sum per item written by its worker, then summed in item order by the
  // caller: the same bits on one worker and on many.
  const size_t count = 20000;
  std::vector<double> values(count);
  for (size_t i = 0; i < count; ++i) values[i] = 1.0 / static_cast<double>(i + 1);
  const auto total = [&](PointWorkers& workers, int round) {
    std::vector<double> out(count);
    workers.runChunks(count, POINT_CHUNK, [&](size_t first, size_t last) {
      for (size_t i = first; i < last; ++i) out[i] = values[i] * round + 1e-3 * values[i];
    });
    double sum = 0;
    for (const double v : out) sum += v;
    return sum;
  };
  PointWorkers one(1), many(8);
  for (int round = 0; round < 200; ++round) {
    ASSERT_EQ(total(one, round), total(many, round)) << "round " << round;
  }
}

}  // namespace
