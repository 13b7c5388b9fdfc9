// The start-up trace: with SANVIR_TRACE=1 in the environment each mark prints,
// on standard error, how long after the process began that step was reached:
//
//   sanvir-trace: <milliseconds since exec> <step> mono=<CLOCK_MONOTONIC seconds>
//
// Processes the application starts count from its start (SANVIR_TRACE_EPOCH,
// set at the first mark). The environment is read once, at the first mark; when it is off a mark costs
// one load and one branch.
#pragma once

namespace sanvir {

// Whether the trace is on (reads the environment on the first call only).
bool trace_on();
// Prints one step when the trace is on; `step` is a short name without spaces.
void trace_mark(const char* step);

}  // namespace sanvir
