// The mesh tool's sort on the workers against std::sort: the same sequence
// for sizes round its fixed pieces (empty, fewer items than pieces, not a
// multiple of them) and for runs of equal keys told apart by their index.
#include "mesh/mesh_workers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace {

TEST(MeshWorkers, SortOnWorkersSortsAsStdSort) {
  using Item = std::pair<uint32_t, uint32_t>;  // a key, then the index that breaks ties
  std::mt19937 random(3);
  for (size_t size : {0, 1, 2, 15, 16, 17, 31, 33, 100, 1000, 4099, 50000}) {
    for (uint32_t keys : {1u, 3u, 1000000u}) {
      std::vector<Item> items(size);
      for (size_t i = 0; i < size; ++i) {
        items[i] = {static_cast<uint32_t>(random() % keys), static_cast<uint32_t>(i)};
      }
      std::shuffle(items.begin(), items.end(), random);
      std::vector<Item> expected = items;
      std::sort(expected.begin(), expected.end());
      sortOnWorkers(&items, [](const Item& a, const Item& b) { return a < b; });
      EXPECT_EQ(items, expected) << size << " items of " << keys << " keys";
    }
  }
}

}  // namespace
