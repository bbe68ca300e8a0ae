#pragma once
// Base of every exception the engine throws. Engine failures are caught at
// thread and window boundaries and turned into a message box, a report line
// or a log line.
#include <stdexcept>
#include <string>

class EHarbinet : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};
