#pragma once
// The process-wide counter of MSGID serials. It starts once per run from the
// local start time, so serials of successive runs rarely meet.
#include <cstdint>

// ((((month*32+day)*24+hour)*60+minute)*60+second)*128, computed in 64 bits
// and reduced modulo 2^32.
uint32_t SerialBase(int month, int day, int hour, int minute, int second);
void InitSerial(uint32_t start);
// The current value; the counter then goes up by one. Thread-safe.
uint32_t NextSerial();
