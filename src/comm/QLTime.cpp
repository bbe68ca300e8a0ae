#include "comm/QLTime.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

namespace {

class TSteadyClock : public TQLClock {
public:
  TQLTime Now() const override { return std::chrono::steady_clock::now(); }
};

}  // namespace

const TQLClock& SteadyClock() {
  static const TSteadyClock clock;
  return clock;
}

int64_t TransferRate(TQLTime start, TQLTime now, int64_t position, int64_t startPosition) {
  int64_t elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
  if (elapsed <= 0) return 0;
  return (position - startPosition) * 1000 / elapsed;
}

int64_t DateTimeToUnix(TQLDateTime date) { return date.time_since_epoch().count(); }

TQLDateTime UnixToDateTime(int64_t seconds) { return TQLDateTime{std::chrono::seconds{seconds}}; }

std::optional<TQLDateTime> FileDateTime(const std::filesystem::path& path) {
  struct stat st{};
  std::tm tm{};
  if (::stat(path.c_str(), &st) != 0 || !::localtime_r(&st.st_mtime, &tm)) return std::nullopt;
  using namespace std::chrono;
  local_days day{year{tm.tm_year + 1900} / month{static_cast<unsigned>(tm.tm_mon + 1)} /
                 std::chrono::day{static_cast<unsigned>(tm.tm_mday)}};
  return day + hours{tm.tm_hour} + minutes{tm.tm_min} + seconds{tm.tm_sec};
}

bool SetFileDateTime(const std::filesystem::path& path, TQLDateTime date) {
  using namespace std::chrono;
  local_days day = floor<days>(date);
  year_month_day ymd{day};
  hh_mm_ss<seconds> time{date - day};
  std::tm tm{};
  tm.tm_year = static_cast<int>(ymd.year()) - 1900;
  tm.tm_mon = static_cast<int>(static_cast<unsigned>(ymd.month())) - 1;
  tm.tm_mday = static_cast<int>(static_cast<unsigned>(ymd.day()));
  tm.tm_hour = static_cast<int>(time.hours().count());
  tm.tm_min = static_cast<int>(time.minutes().count());
  tm.tm_sec = static_cast<int>(time.seconds().count());
  tm.tm_isdst = -1;
  std::time_t t = ::mktime(&tm);
  if (t == -1) return false;
  struct timespec times[2] = {{t, 0}, {t, 0}};
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}
