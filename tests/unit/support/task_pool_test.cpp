// The task pool that runs page commands.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "support/task_pool.hpp"

namespace sanvir {
namespace {

TEST(TaskPool, RunsEveryPostedTaskBeforeItIsDestroyed) {
  std::atomic<int> ran{0};
  {
    TaskPool pool(3);
    for (int i = 0; i < 200; ++i) pool.post([&ran] { ran.fetch_add(1); });
    pool.post([] { throw std::runtime_error("a task that throws"); });
    for (int i = 0; i < 50; ++i) pool.post([&ran] { ran.fetch_add(1); });
  }
  EXPECT_EQ(ran.load(), 250);
}

}  // namespace
}  // namespace sanvir
