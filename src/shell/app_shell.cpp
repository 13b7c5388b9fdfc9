/*
 * Reduces the set-up step's result to a bool, printing the error text before it is dropped.
 */
#include "shell/app_shell.hpp"

#include <iostream>

namespace sanvir {

bool run_setup_step(const SetupStep& setup, App& app) {
  if (auto done = setup(app); !done) {
    std::cerr << "Failed to setup app: " << done.error().message << std::endl;
    return false;
  }
  return true;
}

}  // namespace sanvir
