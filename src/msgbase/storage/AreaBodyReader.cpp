#include "msgbase/storage/AreaBodyReader.h"

#include "msgbase/storage/Area.h"
#include "msgbase/storage/AreaDisk.h"
#include "msgbase/storage/AreaFile.h"
#include "msgbase/storage/PackedBody.h"

TAreaBodyReader::TAreaBodyReader(const TArea& area) {
  try {
    file_ = std::make_unique<TAreaFile>(area.FilePath(AreaDisk::BodyExt), TAreaFile::TMode::Read);
    blocks_ = std::make_unique<TBodyBlockReader>(*file_);
  } catch (const EHarbinet&) {
    file_.reset();
  }
}

TAreaBodyReader::~TAreaBodyReader() = default;

std::optional<std::span<const uint8_t>> TAreaBodyReader::StoredBytes(const TMailHeader& record) {
  if (!blocks_ || record.BodyPos < 0) return std::nullopt;
  try {
    const std::span<const uint8_t> block = blocks_->Block(static_cast<uint64_t>(record.BodyPos));
    crc_ = ParseBodyBlockHeader(block.first<BodyBlockHeaderSize>()).Crc;
    payload_ = block.subspan(BodyBlockHeaderSize);
    return DecompressBodyPayload(payload_, record.BodyLength, buffer_);
  } catch (const EHarbinet&) {
    return std::nullopt;
  }
}

bool TAreaBodyReader::Intact() const { return PayloadIntact(payload_, crc_); }
