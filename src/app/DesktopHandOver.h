#pragma once
// The desktop is a program of its own, "harbinet-desktop" beside the
// program file, so the headless commands load none of the window, font and
// display libraries. The user still starts one command: "harbinet" without
// a command becomes the desktop program in the same process.

// Replaces this process by the desktop program with the same arguments;
// returns only when that fails, with the exit status after saying why on
// stderr.
int HandOverToDesktop(char** argv);
