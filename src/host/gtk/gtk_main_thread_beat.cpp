#include "host/gtk/gtk_main_thread_beat.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "window/main_thread_beat.hpp"

namespace sanvir {
namespace {

constexpr std::size_t kBeatBytes = sizeof(std::uint64_t);

std::size_t page_bytes() {
  const long page = sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<std::size_t>(page) : 4096;
}

// The memory's word; shared between processes, so only ever read and written whole.
std::atomic_ref<std::uint64_t> word_at(void* map) {
  return std::atomic_ref<std::uint64_t>(*static_cast<std::uint64_t*>(map));
}

struct BeatSource {
  GSource source;
  void* map;             // the word's page, or null before the first use
  std::size_t map_bytes;
  std::uint64_t turns;
};

void write_word(BeatSource* beat, bool waiting) {
  if (beat->map) word_at(beat->map).store(beat_word(beat->turns, waiting), std::memory_order_relaxed);
}

// Called on every turn, just before the loop sleeps for its next event.
gboolean beat_prepare(GSource* source, gint* timeout) {
  *timeout = -1;
  write_word(reinterpret_cast<BeatSource*>(source), true);
  return FALSE;
}

// And just after it woke.
gboolean beat_check(GSource* source) {
  auto* beat = reinterpret_cast<BeatSource*>(source);
  ++beat->turns;
  write_word(beat, false);
  return FALSE;
}

gboolean beat_dispatch(GSource*, GSourceFunc, gpointer) { return G_SOURCE_CONTINUE; }

void beat_finalize(GSource* source) {
  auto* beat = reinterpret_cast<BeatSource*>(source);
  if (beat->map) munmap(beat->map, beat->map_bytes);
}

GSourceFuncs beat_funcs = {beat_prepare, beat_check, beat_dispatch, beat_finalize, nullptr, nullptr};

}  // namespace

std::unique_ptr<BeatReader> BeatReader::make() {
  const std::size_t bytes = page_bytes();
  const int fd = memfd_create("sanvir-beat", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return nullptr;
  if (ftruncate(fd, static_cast<off_t>(bytes)) != 0 ||
      fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
    close(fd);
    return nullptr;
  }
  void* map = mmap(nullptr, bytes, PROT_READ, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<BeatReader>(new BeatReader(fd, map));
}

BeatReader::~BeatReader() {
  munmap(map_, page_bytes());
  close(fd_);
}

std::uint64_t BeatReader::read() const { return word_at(map_).load(std::memory_order_relaxed); }

BeatKeeper::BeatKeeper(GMainContext* context) {
  source_ = g_source_new(&beat_funcs, sizeof(BeatSource));
  auto* beat = reinterpret_cast<BeatSource*>(source_);
  beat->map = nullptr;
  beat->map_bytes = 0;
  beat->turns = 0;
  g_source_set_name(source_, "sanvir beat");
  // Before every other source, so that the loop never skips it on a busy turn.
  g_source_set_priority(source_, G_MININT);
  g_source_attach(source_, context);
}

BeatKeeper::~BeatKeeper() {
  g_source_destroy(source_);
  g_source_unref(source_);
}

bool BeatKeeper::use(int fd) {
  struct stat facts {};
  const bool fits = fstat(fd, &facts) == 0 && S_ISREG(facts.st_mode) &&
                    static_cast<std::size_t>(facts.st_size) >= kBeatBytes;
  void* map = fits ? mmap(nullptr, static_cast<std::size_t>(facts.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                   : MAP_FAILED;
  close(fd);
  if (map == MAP_FAILED) return false;
  auto* beat = reinterpret_cast<BeatSource*>(source_);
  void* old = beat->map;
  const std::size_t old_bytes = beat->map_bytes;
  beat->map = map;
  beat->map_bytes = static_cast<std::size_t>(facts.st_size);
  if (old) munmap(old, old_bytes);
  // Written at once: this runs on the loop's own thread, which is busy now.
  write_word(beat, false);
  return true;
}

}  // namespace sanvir
