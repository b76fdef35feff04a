#include "toolkit/run_budget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/memory_gate.h"

namespace {

constexpr size_t MB = size_t{1} << 20;

}  // namespace

TEST(RunBudget, WorkersWithinCpusFramesDescriptorsAndMemory) {
  const struct {
    const char* what;
    MachineLimits limits;
    int frames;
    size_t workers, decodeMemory;
  } cases[] = {
      {"no limits known", {8, 0, 0, 0, 8 * MB}, 100, 8, 0},
      {"fewer frames than CPUs", {8, 0, 0, 0, 8 * MB}, 3, 3, 0},
      {"no frames", {8, 0, 0, 0, 8 * MB}, 0, 1, 0},
      {"descriptors: one each, one to spare", {8, 5, 0, 0, 8 * MB}, 100, 4, 0},
      {"a single descriptor", {8, 1, 0, 0, 8 * MB}, 100, 1, 0},
      {"memory of the machine", {16, 0, 0, 64 * MB, 8 * MB}, 100, 4, 32 * MB},
      {"address space: stacks count", {16, 0, 100 * MB, 0, 8 * MB}, 100, 3, 50 * MB},
      {"address space below the memory", {16, 0, 100 * MB, 1024 * MB, 8 * MB}, 100, 3, 50 * MB},
      {"almost no address space", {16, 0, 4 * MB, 0, 8 * MB}, 100, 1, 2 * MB},
  };
  for (const auto& c : cases) {
    const RunBudget budget = makeRunBudget(c.limits, c.frames);
    EXPECT_EQ(budget.workers, c.workers) << c.what;
    EXPECT_EQ(budget.decodeMemory, c.decodeMemory) << c.what;
  }
}

TEST(RunBudget, ThisMachine) {
  const MachineLimits limits = currentMachineLimits();
  EXPECT_GE(limits.cpus, 1u);
  EXPECT_GT(limits.threadStackBytes, 0u);
  EXPECT_GE(makeRunBudget(limits, 1000).workers, 1u);
}

// Frames ahead of the one the loop waits for wait for memory; that frame
// never does; closing the gate lets every waiter go with false.
TEST(MemoryGate, HoldsFramesAheadNotTheCurrentOne) {
  MemoryGate gate(100);
  ASSERT_TRUE(gate.admit(1, 80));
  EXPECT_TRUE(gate.admit(0, 80));  // the current frame, over the budget
  std::atomic<int> done{0};
  std::thread ahead([&] {
    EXPECT_TRUE(gate.admit(2, 50));
    done = 1;
  });
  gate.release(80);
  // 80 of 100 still held: frame 2 waits until the loop reaches it.
  gate.setCurrent(2);
  ahead.join();
  EXPECT_EQ(done, 1);
  std::thread closed([&] { EXPECT_FALSE(gate.admit(5, 1000)); });
  gate.shut();
  closed.join();
  EXPECT_FALSE(gate.admit(2, 1));
}
