#pragma once
// The names of the common FidoNet outbound layout: zone directories, the
// files of a node ("nnnnoooo" in hexadecimal plus an extension that gives
// the kind and flavour) and the kinds of the files flow files list.
//
// Names are written in lower case, as other mailers on the same outbound
// write them (on Linux an upper-case twin would be a different file), and
// read with ASCII case ignored.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class TOutboundKind : uint8_t { Packet = 0, Flow = 1, Request = 2, Unrecognised = 3 };
// What a file a flow file lists is, by its extension.
enum class TReferencedKind : uint8_t { Packet = 0, Other = 1, Tic = 2, Bundle = 3 };
// What happens to a listed file after it was sent.
enum class TDisposition : uint8_t { Keep = 0, Delete = 1, Truncate = 2 };

namespace OutboundFlavour {
inline constexpr uint8_t Immediate = 0;
inline constexpr uint8_t Crash = 1;
inline constexpr uint8_t Normal = 2;
inline constexpr uint8_t Hold = 3;
inline constexpr uint8_t Direct = 4;
}  // namespace OutboundFlavour

struct TOutboundName {
  TOutboundKind Kind = TOutboundKind::Unrecognised;
  uint8_t Flavour = 0;
  uint16_t Net = 0;
  uint16_t Node = 0;
};

// Kind, flavour, net and node of a file name in a zone directory.
TOutboundName ParseOutboundName(std::string_view fileName);

// "nnnnoooo": net and node as four lower-case hexadecimal digits each.
std::string NodeFileStem(uint16_t net, uint16_t node);

// The zone of a directory named `baseName` + "." + three hexadecimal digits
// (any case); none for other names.
std::optional<uint16_t> ZoneOfDirectory(std::string_view baseName, std::string_view name);

// The directory name of `zone` beside the base directory `baseName`.
std::string ZoneDirectoryName(std::string_view baseName, uint16_t zone);

TReferencedKind ReferencedKindOf(std::string_view path);

// A flow file line: its disposition prefix ("^" delete, "#" truncate, none
// keep) and the path after it.
struct TFlowLine {
  TDisposition Disposition = TDisposition::Keep;
  std::string Path;
};
TFlowLine ParseFlowLine(std::string_view line);
std::string FlowLineText(const TFlowLine& line);
