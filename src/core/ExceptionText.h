#pragma once
// The text of the exception being handled, for the catch-all at a thread's
// boundary: what() of a standard exception, a fixed text for anything else.
// Call only inside a catch block.
#include <string>

std::string CurrentExceptionText();
