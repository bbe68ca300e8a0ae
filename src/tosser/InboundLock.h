#pragma once
// Within the program, the import and every other work on the files of the
// inbound (the nodelist update) run one at a time under this lock; between
// programs the profile's lock keeps them apart.
#include <mutex>
#include <stop_token>

std::timed_mutex& InboundMutex();

// Takes the inbound's lock, waiting while another holds it until `stop` is
// requested; the lock returned is then not owned.
std::unique_lock<std::timed_mutex> LockInbound(std::stop_token stop);
