#pragma once
// Messages taken out of the message base into one packet file the user
// names, to be tossed again later (by this program or another). The packet
// reads as mail from `origin` to `destination`; each message goes in with
// its stored bytes. The file is written beside its target and renamed over
// it only when complete, so an existing file survives a failed write.
#include <filesystem>
#include <memory>
#include <vector>

#include "core/FidoAddr.h"
#include "msgbase/model/Mail.h"

// Throws EIoError (core/AtomicFile.h) naming the file and the cause.
void ExportPacketFile(std::vector<std::unique_ptr<TMail>> mails, const TFidoAddr& origin,
                      const TFidoAddr& destination, const std::filesystem::path& path);
