#include "app/Program.h"
#include "app/TerminationSignals.h"

int main(int argc, char** argv) {
  PrepareProcessSignals();
  return RunProgram(argc, argv);
}
