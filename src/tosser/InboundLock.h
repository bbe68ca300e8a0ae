#pragma once
// Within the program, the import and every other work on the files of the
// inbound (the nodelist update) run one at a time under this lock; between
// programs the profile's lock keeps them apart.
#include <mutex>

std::mutex& InboundMutex();
