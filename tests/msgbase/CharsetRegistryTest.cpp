/*
 * These tests check the registry of selectable character sets: the fixed order of its list, the
 * captions it takes from display names until they are refreshed, and the calls to its observers
 * when captions change.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "msgbase/text/Charset.h"
#include "msgbase/text/CharsetRegistry.h"

namespace {

class TCountingObserver : public TCharsetRegistryObserver {
public:
  void CaptionsChanged() override { ++calls; }
  int calls = 0;
};

// Codes reduces the entries to their codes, so the list order can be compared as one vector.
std::vector<uint8_t> Codes(const TCharsetRegistry& registry) {
  std::vector<uint8_t> codes;
  for (const TCharsetRegistry::TEntry& entry : registry.Entries())
    codes.push_back(entry.Code);
  return codes;
}

}  // namespace

TEST(CharsetRegistry, ListsTheSelectableCodesInFixedOrderCaptionedByDisplayName) {
  TCharsetRegistry registry;
  EXPECT_EQ(Codes(registry), (std::vector<uint8_t>{2, 7, 9, 4, 6, 10, 11, 12, 13, 3, 8, 5}));
  for (const TCharsetRegistry::TEntry& entry : registry.Entries())
    EXPECT_EQ(entry.Caption, CharsetDisplayName(entry.Code));
}

TEST(CharsetRegistry, RefreshCaptionsTakesTheLanguageMessagesAndTellsObservers) {
  TCharsetRegistry registry;
  TCountingObserver kept, removed;
  registry.AddObserver(&kept);
  // The same observer is added twice, but it is counted only once below, so adding a duplicate
  // does not double the calls.
  registry.AddObserver(&kept);
  registry.AddObserver(&removed);
  registry.RemoveObserver(&removed);

  // Every key but one comes back wrapped in angle brackets, which shows which caption key each
  // entry looked up.
  registry.RefreshCaptions([](std::string_view key) {
    return key == "Encoding_CP850" ? std::u16string(u"DOS Latin-1 (CP850)") : u"<" + std::u16string(key.begin(), key.end()) + u">";
  });

  EXPECT_EQ(registry.Entries()[1].Caption, u"DOS Latin-1 (CP850)");
  EXPECT_EQ(registry.Entries()[0].Caption, u"<Encoding_IBMPC>");
  EXPECT_EQ(registry.Entries()[11].Caption, u"<Encoding_UTF8>");
  // Refreshing replaces only the captions and leaves the order as it was.
  EXPECT_EQ(Codes(registry), (std::vector<uint8_t>{2, 7, 9, 4, 6, 10, 11, 12, 13, 3, 8, 5}));
  EXPECT_EQ(kept.calls, 1);
  EXPECT_EQ(removed.calls, 0);
}
