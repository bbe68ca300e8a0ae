/*
 * Looks up the password entry of the process's real user id and returns the text before the first
 * comma of its comment field, trimmed of blanks at both ends.
 */
#include "core/AccountName.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

std::string FullNameOfGecos(std::string_view gecos) {
  std::string_view name = gecos.substr(0, gecos.find(','));
  const size_t first = name.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(name.substr(first, name.find_last_not_of(' ') - first + 1));
}

std::string AccountFullName() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // When the system sets no size limit, sysconf gives -1 and 16384 bytes are used instead.
  std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 16384));
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !entry.pw_gecos)
    return {};
  return FullNameOfGecos(entry.pw_gecos);
}
