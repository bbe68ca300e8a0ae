// The stored form of search requests: the current form round trip, the
// older forms that are still read, and the area's default masks.
#include <gtest/gtest.h>

#include <array>

#include "core/WinRegistry.h"
#include "msgbase/search/SearchRequestStore.h"
#include "msgbase/storage/AreaSettings.h"

namespace {
// Registry path that every test in this file reads and writes. Each test makes its own
// TWinRegistry, so no values carry over from one test to the next.
const std::string Key = "Areas\\Area1\\DisplayMask";
}

// Sets a value in every group of fields: the apply switches, the flag mask and values, the three
// text criteria with non-ASCII text, and both date modes. If SaveRequest or LoadRequest drops any
// field, the equality check below fails.
TEST(SearchRequestStore, EveryFieldSurvivesARoundTrip) {
  TSearchRequest request;
  request.ApplyReceiver = true;
  request.ApplyText = true;
  request.FlagMask = 0x2014;
  // The value bit 0x0010 is one of the bits in FlagMask 0x2014, so the stored pair is consistent.
  request.FlagValues = 0x0010;
  request.Destination = {true, u"Иван Петров", false};
  request.Origin = {false, u"\"Ann Example\"", true};
  request.Subject.Text = u"Grüße";
  request.Text.Text = u"nodelist";
  request.CreationDate = {DateMode::Recent, 28, 0, 0};
  // Dates past 2038 do not fit a signed 32-bit number of seconds.
  request.TossDate = {DateMode::Between, 0, DateTimeToUnix({2037, 12, 1}), DateTimeToUnix({2099, 12, 31})};
  TWinRegistry store;
  SaveRequest(store, Key, request);
  TSearchRequest loaded;
  LoadRequest(store, Key, loaded);
  EXPECT_EQ(loaded, request);
  // Only the current form is written.
  EXPECT_EQ(store.DataSize(Key, "Packed"), 12);
  // After a save, none of the separate values of the older form may exist; the stream message
  // names the one that was found.
  for (const char* legacy : {"Flags", "FlagMask", "ApplyDestination", "ApplyOrigin", "ApplySubject", "ApplyText"})
    EXPECT_FALSE(store.ValueExists(Key, legacy)) << legacy;
}

// A Packed value of 11 bytes, one less than the 12 a save writes, is ignored. The loader then
// reads Flags, FlagMask and the Apply booleans, and any boolean that was not written loads as
// false.
TEST(SearchRequestStore, APackedValueOfAnotherLengthFallsBackToTheSeparateValues) {
  TWinRegistry store;
  const std::array<uint8_t, 11> shortPacked{1, 1, 1, 1, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0};
  store.WriteBinary(Key, "Packed", shortPacked.size(), shortPacked.data());
  store.WriteInteger(Key, "Flags", 0x04);
  store.WriteInteger(Key, "FlagMask", 0x14);
  // The older value ApplyOrigin loads into ApplySender, as the expectations below show.
  store.WriteBool(Key, "ApplyOrigin", true);
  TSearchRequest loaded;
  LoadRequest(store, Key, loaded);
  EXPECT_EQ(loaded.FlagValues, 0x04u);
  EXPECT_EQ(loaded.FlagMask, 0x14u);
  EXPECT_TRUE(loaded.ApplySender);
  EXPECT_FALSE(loaded.ApplyReceiver || loaded.ApplySubject || loaded.ApplyText);
}

// Covers both older text forms and their rewrite. After a save the old values are gone and the
// subkey holds WideText. A second load returns the same request, so the rewrite loses nothing.
TEST(SearchRequestStore, OlderTextFormsAreReadAndRewrittenAsWideText) {
  TWinRegistry store;
  // The 258-byte form: case sensitive, a length byte and the text, substring match.
  std::array<uint8_t, 258> packed{};
  packed[0] = 1;
  const std::string subject = "Gr\xFC\xDF" "e";
  // The length byte counts bytes of the single-byte text, here 5. The bytes after the text stay
  // zero up to the final substring byte.
  packed[1] = static_cast<uint8_t>(subject.size());
  std::copy(subject.begin(), subject.end(), packed.begin() + 2);
  packed[257] = 0;
  store.WriteBinary(Key, "Subject.packed", packed.size(), packed.data());
  // The single-byte value in the subkey.
  store.WriteString(Key + "\\Origin", "Text", "M\xFCller");
  // The pair in the subkey gives a criterion that is not case sensitive and has no substring
  // match.
  store.WriteBool(Key + "\\Origin", "SubstringMatch", false);

  TSearchRequest loaded;
  LoadRequest(store, Key, loaded);
  EXPECT_EQ(loaded.Subject, (TSearchString{true, u"Grüße", false}));
  EXPECT_EQ(loaded.Origin, (TSearchString{false, u"Müller", false}));

  SaveRequest(store, Key, loaded);
  EXPECT_FALSE(store.ValueExists(Key, "Subject.packed"));
  EXPECT_FALSE(store.ValueExists(Key + "\\Origin", "Text"));
  EXPECT_EQ(store.ReadWideString(Key + "\\Subject", "WideText", {}), u"Grüße");
  TSearchRequest again;
  LoadRequest(store, Key, again);
  EXPECT_EQ(again, loaded);
}

// An empty TStoredKey read against DisplayMaskRequest yields that request unchanged. The
// maintenance default key read against MaintenanceMaskRequest yields that request back.
TEST(SearchRequestStore, AreaMasksConvertBothWays) {
  const TSearchRequest maintenance =
      RequestFromStoredKey(TAreaMasks::DefaultMaintenanceMask(), MaintenanceMaskRequest());
  EXPECT_EQ(maintenance, MaintenanceMaskRequest());
  EXPECT_EQ(RequestFromStoredKey(TStoredKey{}, DisplayMaskRequest()), DisplayMaskRequest());

  TSearchRequest changed = DisplayMaskRequest();
  changed.FlagMask = changed.FlagValues = 0x0004;
  // The changed flags must come back from the key when it is read against the unchanged display
  // request. So the key carries the flag fields and does not only restore the base request.
  const TStoredKey stored = StoredKeyFromRequest(TStoredKey{}, changed);
  EXPECT_EQ(RequestFromStoredKey(stored, DisplayMaskRequest()), changed);
}
