#pragma once
// The stored form of a search request under a key of the configuration
// store: the 12-byte "Packed" value (apply switches, flag mask, flag values),
// one subkey per text criterion ("Destination", "Origin", "Subject", "Text")
// and per date criterion ("CreationDate", "TossDate"). Older forms are read
// too: the separate "Flags"/"FlagMask"/"Apply..." values when "Packed" is
// missing or has another length, a single-byte "Text" value, or a 258-byte
// "<Name>.packed" value beside the subkeys. Writing always gives the current
// form.
//
// Dates are stored as their Unix seconds in the integer's 32 bits taken
// unsigned, so that dates up to 2106 survive.
#include <string>

#include "core/StoredKey.h"
#include "msgbase/search/SearchRequest.h"

class TWinRegistry;

// Reads into `request`, whose current values are the defaults of whatever
// is not stored.
void LoadRequest(const TWinRegistry& store, const std::string& key, TSearchRequest& request);
void SaveRequest(TWinRegistry& store, const std::string& key, const TSearchRequest& request);

// The same for a request kept apart from the store (an area's masks).
TSearchRequest RequestFromStoredKey(const TStoredKey& stored, TSearchRequest defaults);
// `stored` with the request written over it.
TStoredKey StoredKeyFromRequest(const TStoredKey& stored, const TSearchRequest& request);
