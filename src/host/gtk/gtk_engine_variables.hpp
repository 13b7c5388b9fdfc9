// Environment variables the application sets for its engine alone. The engine
// reads them in this process and in the processes it starts; the programs the
// application itself starts (the browser, the mail program, a folder's viewer)
// are started without them.
#pragma once

#include <string>
#include <vector>

namespace sanvir {

// Sets `name` to `value` unless it has a value already (the user's, which
// then stays, for every program). Changes the process's environment: call it
// only while no other thread runs.
void set_engine_only_variable(const char* name, const char* value);

// The names set_engine_only_variable() set.
const std::vector<std::string>& engine_only_variables();

}  // namespace sanvir
