/*
 * Prepares signal handling, then runs the program with the desktop runner.
 */
#include "app/Program.h"
#include "app/ProcessSignals.h"
#include "app/desktop/DesktopProgram.h"

int main(int argc, char** argv) {
  PrepareProcessSignals();
  return RunProgram(argc, argv, RunDesktopProgram);
}
