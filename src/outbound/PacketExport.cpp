#include "outbound/PacketExport.h"

#include "core/AtomicFile.h"
#include "core/DateFormat.h"
#include "outbound/OutPacket.h"

void ExportPacketFile(std::vector<std::unique_ptr<TMail>> mails, const TFidoAddr& origin,
                      const TFidoAddr& destination, const std::filesystem::path& path) {
  TOutPacket packet(origin, destination, {});
  for (std::unique_ptr<TMail>& mail : mails) packet.AddMail(std::move(mail));
  WriteFileAtomically(path, packet.Bytes(LocalNow()));
}
