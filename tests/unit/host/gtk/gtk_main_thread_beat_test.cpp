// The beat across a real GLib loop: the window's reader sees the loop's thread
// waiting, then busy on one turn for as long as a callback keeps it, then
// waiting again; the memory cannot be made to fault the reader, and the
// keeper takes only memory of the beat's size.
#include "host/gtk/gtk_main_thread_beat.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "window/main_thread_beat.hpp"

namespace sanvir {
namespace {

template <typename Condition>
bool within_5s(Condition done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A loop on a thread of its own, as the content process's main thread runs one.
struct LoopThread {
  GMainContext* context = g_main_context_new();
  GMainLoop* loop = g_main_loop_new(context, FALSE);
  BeatKeeper keeper{context};
  std::thread thread;

  void start() {
    thread = std::thread([this] {
      g_main_context_push_thread_default(context);
      g_main_loop_run(loop);
      g_main_context_pop_thread_default(context);
    });
  }
  ~LoopThread() {
    g_main_context_invoke(
        context,
        [](gpointer l) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop*>(l));
          return G_SOURCE_REMOVE;
        },
        loop);
    if (thread.joinable()) thread.join();
    g_main_loop_unref(loop);
    g_main_context_unref(context);
  }
};

TEST(GtkMainThreadBeat, ABusyTurnIsSilenceUntilTheLoopComesBack) {
  auto reader = BeatReader::make();
  ASSERT_TRUE(reader);
  LoopThread loop;
  ASSERT_TRUE(loop.keeper.use(dup(reader->fd())));
  EXPECT_FALSE(beat_waiting(reader->read()));  // handed over from a busy turn
  loop.start();
  ASSERT_TRUE(within_5s([&] { return beat_waiting(reader->read()); })) << "the idle loop waits";

  // A callback that keeps the thread, as an endless script does.
  std::atomic<bool> running{false}, release{false};
  struct Spin {
    std::atomic<bool>* running;
    std::atomic<bool>* release;
  } spin{&running, &release};
  g_main_context_invoke(loop.context, [](gpointer data) -> gboolean {
    auto* s = static_cast<Spin*>(data);
    s->running->store(true);
    while (!s->release->load()) std::this_thread::yield();
    return G_SOURCE_REMOVE;
  }, &spin);
  ASSERT_TRUE(within_5s([&] { return running.load(); }));
  const std::uint64_t asked = reader->read();
  EXPECT_FALSE(beat_waiting(asked));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(beat_shows_life(asked, reader->read())) << "no answer while the thread is kept";

  release.store(true);
  EXPECT_TRUE(within_5s([&] { return beat_shows_life(asked, reader->read()); })) << "it answers once let go";
  EXPECT_TRUE(within_5s([&] { return beat_waiting(reader->read()); }));
}

TEST(GtkMainThreadBeat, TheKeeperMovesToNewMemoryAndTheOldIsLeftAlone) {
  auto first = BeatReader::make(), second = BeatReader::make();
  ASSERT_TRUE(first && second);
  LoopThread loop;
  ASSERT_TRUE(loop.keeper.use(dup(first->fd())));
  loop.start();
  ASSERT_TRUE(within_5s([&] { return beat_waiting(first->read()); }));
  // Moved from the loop's own thread, as the content process does it.
  struct Move {
    BeatKeeper* keeper;
    int fd;
    std::atomic<bool> done{false};
  } move{&loop.keeper, dup(second->fd())};
  g_main_context_invoke(loop.context, [](gpointer data) -> gboolean {
    auto* m = static_cast<Move*>(data);
    m->keeper->use(m->fd);
    m->done.store(true);
    return G_SOURCE_REMOVE;
  }, &move);
  ASSERT_TRUE(within_5s([&] { return move.done.load() && beat_waiting(second->read()); }));
  const std::uint64_t left = first->read(), moved = second->read();
  // One more turn: only the new memory sees it.
  g_main_context_invoke(loop.context, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr);
  ASSERT_TRUE(within_5s([&] { return second->read() != moved && beat_waiting(second->read()); }));
  EXPECT_EQ(first->read(), left);
}

TEST(GtkMainThreadBeat, TheContentProcessCannotResizeTheMemoryAndTheKeeperTakesOnlyWhatFits) {
  auto reader = BeatReader::make();
  ASSERT_TRUE(reader);
  // A read of memory cut short would fault the window; the size is sealed.
  EXPECT_NE(ftruncate(reader->fd(), 0), 0);
  EXPECT_NE(ftruncate(reader->fd(), 1 << 20), 0);
  EXPECT_EQ(fcntl(reader->fd(), F_ADD_SEALS, F_SEAL_WRITE), -1) << "and sealed for good";
  EXPECT_EQ(reader->read(), 0u);

  LoopThread loop;
  const int empty = memfd_create("empty", MFD_CLOEXEC);
  ASSERT_GE(empty, 0);
  EXPECT_FALSE(loop.keeper.use(empty));
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[1]);
  EXPECT_FALSE(loop.keeper.use(ends[0]));
  EXPECT_FALSE(loop.keeper.use(-1));
}

}  // namespace
}  // namespace sanvir
