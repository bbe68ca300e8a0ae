/*
 * Rethrows the active exception to read its what().
 */
#include "core/ExceptionText.h"

#include <exception>

std::string CurrentExceptionText() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}
