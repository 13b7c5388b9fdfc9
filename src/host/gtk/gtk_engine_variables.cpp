/*
 * Keeps one process-wide list of the variables it managed to set itself.
 */
#include "host/gtk/gtk_engine_variables.hpp"

#include <glib.h>

namespace sanvir {
namespace {
std::vector<std::string>& names() {
  static std::vector<std::string> set;
  return set;
}
}  // namespace

void set_engine_only_variable(const char* name, const char* value) {
  // An empty value also counts as set and stays.
  if (g_getenv(name)) return;
  if (g_setenv(name, value, FALSE)) names().emplace_back(name);
}

const std::vector<std::string>& engine_only_variables() { return names(); }

}  // namespace sanvir
