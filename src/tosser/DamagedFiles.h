#pragma once
// Packets the import found damaged are kept for the user in the inbound's
// "Damaged" directory, which no import empties or reads; this names what a
// packet lost.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/InboundNames.h"
#include "tosser/PktReader.h"

// Moves `file` into the directory `dirName` below `inbound` (made when
// missing) without replacing anything there, the moves on the disk when it
// returns. Returns the place relative to the inbound ("Damaged/x.pkt").
// Throws EIoError or std::filesystem::filesystem_error.
std::string MoveAside(const std::filesystem::path& file, const std::filesystem::path& inbound,
                      std::string_view dirName);

// What the damage cost, in words of the current language: the bytes that
// could not be read and where the first of them lay, the messages stored
// shortened, a missing end marker.
std::u16string DamageText(const TPacketDamage& damage);
