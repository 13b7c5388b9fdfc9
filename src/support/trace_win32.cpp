/*
 * Each mark prints the wall-clock time since the process was created; trace_mark goes through
 * trace_on first, which settles state and started on its first call.
 */
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/trace.hpp"

namespace sanvir {
namespace {

double as_seconds(const FILETIME& t) {
  ULARGE_INTEGER v;
  v.LowPart = t.dwLowDateTime;
  v.HighPart = t.dwHighDateTime;
  // FILETIME counts steps of 100 ns, so 25,000,000 becomes 2.5 s.
  return static_cast<double>(v.QuadPart) / 1e7;
}

double now_seconds() {
  FILETIME t;
  GetSystemTimePreciseAsFileTime(&t);
  return as_seconds(t);
}

int state = -1;  // -1 not read yet, 0 off, 1 on
double started = 0;

}  // namespace

bool trace_on() {
  if (state < 0) {
    char v[8] = {};
    const DWORD n = GetEnvironmentVariableA("SANVIR_TRACE", v, sizeof v);
    // n is 0 for an unset variable and the needed size when v is too small, so a value of eight or
    // more characters leaves the trace off.
    state = n > 0 && n < sizeof v && std::strcmp(v, "0") != 0 ? 1 : 0;
    FILETIME created, exited, kernel, user;
    if (state) started = GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)
                             ? as_seconds(created) : now_seconds();
  }
  return state == 1;
}

void trace_mark(const char* step) {
  if (!trace_on()) return;
  const double now = now_seconds();
  std::fprintf(stderr, "sanvir-trace: %8.1f %s\n", (now - started) * 1000.0, step);
}

}  // namespace sanvir
