#include "ui/common/RegistryBytes.h"

#include "core/WinRegistry.h"

QByteArray ReadRegistryBytes(const TWinRegistry& registry, const char* key, const char* name) {
  long size = registry.DataSize(key, name);
  if (size <= 0 || size > 1 << 20) return {};
  QByteArray data(size, '\0');
  data.resize(static_cast<qsizetype>(registry.ReadBinary(key, name, static_cast<size_t>(size), data.data())));
  return data;
}

void WriteRegistryBytes(TWinRegistry& registry, const char* key, const char* name, const QByteArray& data) {
  registry.WriteBinary(key, name, static_cast<size_t>(data.size()), data.constData());
}
