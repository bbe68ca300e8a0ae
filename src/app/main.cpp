/*
 * Prepares signal handling, then runs the program without a desktop runner.
 */
#include "app/Program.h"
#include "app/ProcessSignals.h"

int main(int argc, char** argv) {
  PrepareProcessSignals();
  return RunProgram(argc, argv, nullptr);
}
