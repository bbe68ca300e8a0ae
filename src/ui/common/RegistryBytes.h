#pragma once
// Window states (placement, splitters, columns) kept as binary values of the
// configuration store. An unreadable or oversized value reads as empty, which
// the windows take as "no state kept".
#include <QByteArray>

class TWinRegistry;

QByteArray ReadRegistryBytes(const TWinRegistry& registry, const char* key, const char* name);
void WriteRegistryBytes(TWinRegistry& registry, const char* key, const char* name, const QByteArray& data);
