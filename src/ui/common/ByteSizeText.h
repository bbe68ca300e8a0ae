#pragma once
// A file size as a user reads it: bytes below a kilobyte, then kilobytes
// and megabytes with one decimal (1024 bytes to a kilobyte).
#include <QString>
#include <cstdint>

QString ByteSizeText(int64_t bytes);
