#pragma once
// Entry of the program: the desktop window, or a headless subcommand.
int RunProgram(int argc, char** argv);
