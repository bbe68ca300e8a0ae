#pragma once
// Reading and changing flow files, the lists of files to send in the
// outbound. Other programs share these files, so every change is whole:
// an append writes complete lines in one write and syncs them, a removal
// writes the new version beside the file, syncs it and renames it over the
// old one, keeping the previous version as "<flow file>.old". A list whose
// last line went is removed together with its previous version.
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "outbound/OutboundNames.h"

// The lines of a flow file without their line ends; empty lines are left
// out. A file that cannot be read gives the lines read so far.
std::vector<std::string> ReadFlowLines(const std::filesystem::path& flowFile);

// The full path a flow line names: relative paths are taken from the flow
// file's directory.
std::filesystem::path FlowLinePath(const std::filesystem::path& flowFile, const std::string& path);

// Appends `lines` (CR LF after each), creating the file when it is missing.
// A last line left without its line end gets one first, so the new lines
// never join it. Throws EIoError when the lines are not on the disk.
void AppendFlowLines(const std::filesystem::path& flowFile, const std::vector<TFlowLine>& lines);

// Removes every line that names one of `files` (compared as full paths,
// exactly) and, along with them, every empty line, in one rewrite; a file
// that names none of them is left as it is. The previous version stays
// beside it as ".old", except when no line is left: then the flow file and
// that version both go. False when the new version could not be written;
// the flow file is then unchanged.
bool RemoveFlowLines(const std::filesystem::path& flowFile, const std::set<std::filesystem::path>& files);
