#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/trace.hpp"

namespace sanvir {
namespace {

double seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// When the process began, on the monotonic clock: the kernel keeps its start on
// the boot-time clock, in clock ticks (10 ms on most systems); the time between
// fork and exec is not told apart.
double process_start() {
  std::FILE* f = std::fopen("/proc/self/stat", "r");
  if (!f) return seconds(CLOCK_MONOTONIC);
  char buffer[1024];
  size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
  std::fclose(f);
  buffer[n] = '\0';
  // Field 22; the name in field 2 may hold spaces, so count from its ')'.
  const char* p = std::strrchr(buffer, ')');
  unsigned long long ticks = 0;
  for (int field = 2; p && *p && field < 22; ++p)
    if (*p == ' ') ++field;
  if (p) ticks = std::strtoull(p, nullptr, 10);
  const double boot_offset = seconds(CLOCK_BOOTTIME) - seconds(CLOCK_MONOTONIC);
  return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK)) - boot_offset;
}

int state = -1;  // -1 not read yet, 0 off, 1 on
double started = 0;

}  // namespace

bool trace_on() {
  if (state < 0) {
    const char* v = std::getenv("SANVIR_TRACE");
    state = v && *v && std::strcmp(v, "0") != 0 ? 1 : 0;
    if (state) {
      // The engine's processes inherit the environment: their marks count from
      // the application's start too.
      const char* epoch = std::getenv("SANVIR_TRACE_EPOCH");
      started = epoch ? std::strtod(epoch, nullptr) : process_start();
      if (!epoch) {
        char text[32];
        std::snprintf(text, sizeof text, "%.6f", started);
        setenv("SANVIR_TRACE_EPOCH", text, 1);
      }
    }
  }
  return state == 1;
}

void trace_mark(const char* step) {
  if (!trace_on()) return;
  const double now = seconds(CLOCK_MONOTONIC);
  std::fprintf(stderr, "sanvir-trace: %8.1f %s mono=%.6f\n", (now - started) * 1000.0, step, now);
}

}  // namespace sanvir
