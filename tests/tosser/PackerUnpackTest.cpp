// Unpacking with the standard packers and with external commands: every
// format from archives made by the real archivers or built byte by byte,
// hostile archives that try to write outside the destination or over files
// in it, damaged archives, missing programs, stopping and time limits.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <stop_token>
#include <thread>

#include "TempDir.h"
#include "core/TextHelpers.h"
#include "core/UserNotifier.h"
#include "core/WinRegistry.h"
#include "tosser/PackerArchives.h"
#include "tosser/PackerUpgrades.h"
#include "tosser/PckList.h"
#include "tosser/ProgramRunner.h"

namespace {

namespace fs = std::filesystem;
using namespace packertest;

// Runs real unpacking through TPckList::Unpack, using the standard packers and external commands.
// The fixture records every shown error, builds the standard packers from an empty store, and
// creates "inbound" as the destination and "source" for the archives under a temporary root. Each
// test builds an archive, unpacks it and checks the destination's exact file names and contents.
// It also checks that only the two fixture directories exist under the root, and which errors were
// shown. External unpackers are shell scripts run through /bin/sh, so their behaviour can be
// varied freely.
class TErrorCollector : public TUserNotifier {
public:
  // Errors are stored as UTF-8 so tests can compare them with narrow string literals.
  void ShowError(const std::u16string& text) override { Errors.push_back(Utf16ToUtf8(text)); }
  bool AskYesNo(const std::u16string&) override {
    ADD_FAILURE() << "a question was asked";
    return false;
  }
  std::vector<std::string> Errors;
};

class PackerUnpack : public ::testing::Test {
protected:
  void SetUp() override {
    SetUserNotifier(&notifier);
    TWinRegistry store;
    // A fresh, empty store makes every upgrade run, so the five standard packers with built-in
    // unpackers exist for each test.
    ApplyPackerUpgrades(packers, store);
    dest = root.Path() / "inbound";
    fs::create_directory(dest);
    source = root.Path() / "source";
    fs::create_directory(source);
  }
  void TearDown() override { SetUserNotifier(nullptr); }

  // The archive is recognised as `packerName`'s and unpacked into `dest`,
  // which then holds exactly `files`.
  void ExpectUnpacks(const fs::path& archive, const char16_t* packerName, const std::vector<TEntry>& files) {
    // The packer is chosen by signature alone; archive names such as "bundle.mo0" carry no usable
    // extension.
    const TPacker* packer = packers.FindUnpacker(archive);
    ASSERT_NE(packer, nullptr);
    EXPECT_EQ(packer, packers.FindPacker(packerName));
    // On failure the collected errors are printed, since they explain why Unpack refused.
    ASSERT_TRUE(packers.Unpack(*packer, archive, dest)) << ::testing::PrintToString(notifier.Errors);
    std::vector<std::string> names;
    for (const TEntry& f : files) {
      names.push_back(f.Name);
      EXPECT_EQ(ReadFile(dest / f.Name), f.Data) << f.Name;
    }
    std::sort(names.begin(), names.end());
    // The destination must hold exactly the expected names, with no leftovers or extra files.
    EXPECT_EQ(NamesIn(dest), names);
    // The message after << is evaluated only when the expectation fails, so front() is only called
    // on a non-empty list.
    EXPECT_TRUE(notifier.Errors.empty()) << notifier.Errors.front();
  }

  // Nothing was created beside the destination and the archives' source.
  void ExpectNothingOutside() {
    EXPECT_EQ(NamesIn(root.Path()), (std::vector<std::string>{"inbound", "source"}));
  }

  std::unique_ptr<TPacker> Command(const std::string& unpack) {
    auto p = std::make_unique<TPacker>();
    p->UnPack = unpack;
    return p;
  }

  // A shell script for an external unpacker (run by /bin/sh as the program).
  fs::path Script(const std::string& body) {
    // The script name contains a space, so every command built from it must quote the path.
    const fs::path script = source / "unpack script.sh";
    WriteFile(script, body);
    return script;
  }

  TErrorCollector notifier;
  TTempDir root;
  fs::path dest, source;
  TPckList packers;
  // The second packet holds a NUL and a 0xFF byte, so the explicit length 3 is needed and binary
  // content must survive unpacking unchanged.
  const std::vector<TEntry> bundle = {{"0000ABCD.PKT", "packet one"}, {"00001234.PKT", std::string("\0\x01\xff", 3)}};
};

TEST_F(PackerUnpack, ZipFromTheZipProgram) {
  REQUIRE_PROGRAM("/usr/bin/zip", "zip");
  for (const TEntry& e : bundle)
    WriteFile(source / e.Name, e.Data);
  RunIn(source, {"/usr/bin/zip", "-q", "bundle.mo0", bundle[0].Name, bundle[1].Name});
  ExpectUnpacks(source / "bundle.mo0", u"PKZip", bundle);
}

TEST_F(PackerUnpack, ArjFromTheArjProgramWithoutExtensionAndWithPaths) {
  REQUIRE_PROGRAM("/usr/bin/arj", "arj");
  fs::create_directory(source / "sub");
  WriteFile(source / "sub" / bundle[0].Name, bundle[0].Data);
  WriteFile(source / bundle[1].Name, bundle[1].Data);
  // One member is stored with a directory prefix; the expected result lists it without the prefix,
  // flat in the destination.
  RunIn(source, {"/usr/bin/arj", "a", "-y", "bundle.arj", "sub/" + bundle[0].Name, bundle[1].Name});
  // The extension is removed so that only the signature can identify the archive.
  fs::rename(source / "bundle.arj", source / "bundle");
  ExpectUnpacks(source / "bundle", u"ARJ", bundle);
  ExpectNothingOutside();
}

TEST_F(PackerUnpack, ArcWithStoredMembers) {
  REQUIRE_PROGRAM("/usr/bin/nomarch", "nomarch");
  WriteFile(source / "bundle.we1", ArcArchive(bundle));
  ExpectUnpacks(source / "bundle.we1", u"PKArc", bundle);
}

TEST_F(PackerUnpack, LhaWithStoredMembersAsLhasaReadsIt) {
  WriteFile(source / "bundle.th0", LhaArchive(bundle));
  // When an external LHA reader exists, it cross-checks the hand-built archive, so the test's own
  // builder is not the only judge of the format.
  if (HaveProgram("/usr/bin/lha", "lhasa")) {
    const fs::path check = root.Path() / "lhasa";
    fs::create_directory(check);
    RunIn(check, {"/usr/bin/lha", "x", (source / "bundle.th0").string()});
    for (const TEntry& e : bundle) {
      std::string lowerName = e.Name;  // lhasa shows the names of MS-DOS archives in lower case
      std::transform(lowerName.begin(), lowerName.end(), lowerName.begin(), ::tolower);
      EXPECT_EQ(ReadFile(check / lowerName), e.Data) << "lhasa reads the archive differently";
    }
    // The check directory is removed so that only the fixture's two directories remain under the
    // root.
    fs::remove_all(check);
  }
  ExpectUnpacks(source / "bundle.th0", u"LHArc", bundle);
}

TEST_F(PackerUnpack, RarWithStoredMembers) {
  WriteFile(source / "bundle.fr0", RarArchive(bundle));
  ExpectUnpacks(source / "bundle.fr0", u"RAR", bundle);
}

TEST_F(PackerUnpack, HostileZipEntriesLandFlatInsideTheDestination) {
  const std::string absolute = (root.Path() / "absolute.pkt").string();
  // Each entry name is reduced to its last component, whether it is split by '/' or '\'. A leading
  // '-' and the name ".." become underscores. Symlink and directory entries produce no file, so
  // ten entries yield seven files.
  WriteZip(source / "hostile.zip", {
                                       {"../escape.pkt", "1"},
                                       {"../../../../../../tmp/deep.pkt", "2"},
                                       {absolute, "3"},
                                       {"sub/dir/nested.pkt", "4"},
                                       {"..\\..\\dos.pkt", "5"},
                                       {"-rf", "6"},
                                       {"..", "7"},
                                       {"link.pkt", "../source/hostile.zip", TZipKind::Symlink},
                                       {"abslink", "/etc/passwd", TZipKind::Symlink},
                                       {"newdir/", "", TZipKind::Directory},
                                   });
  ExpectUnpacks(source / "hostile.zip", u"PKZip",
                {{"escape.pkt", "1"},
                 {"deep.pkt", "2"},
                 {"absolute.pkt", "3"},
                 {"nested.pkt", "4"},
                 {"dos.pkt", "5"},
                 {"_rf", "6"},
                 {"__", "7"}});
  ExpectNothingOutside();
  // The symlink aimed at the archive was not created or followed, so the source directory still
  // holds only the archive.
  EXPECT_EQ(NamesIn(source), (std::vector<std::string>{"hostile.zip"}));
}

TEST_F(PackerUnpack, CollisionsAreRenamedAndNothingIsOverwrittenOrFollowed) {
  WriteFile(dest / "A.PKT", "old");
  WriteFile(source / "victim", "untouched");
  fs::create_symlink(source / "victim", dest / "B.PKT");
  // "sub/C.PKT" flattens to the same name as "C.PKT" from the same archive, so collisions within
  // one archive are renamed too.
  WriteZip(source / "bundle.zip", {{"A.PKT", "new a"}, {"B.PKT", "new b"}, {"C.PKT", "c1"}, {"sub/C.PKT", "c2"}});
  const TPacker* zip = packers.FindPacker(u"PKZip");
  ASSERT_TRUE(packers.Unpack(*zip, source / "bundle.zip", dest));
  EXPECT_EQ(ReadFile(dest / "A.PKT"), "old");
  EXPECT_EQ(ReadFile(dest / "A_1.PKT"), "new a");
  // The existing symlink counts as a taken name: it is neither replaced nor written through, and
  // its target stays unchanged.
  EXPECT_TRUE(fs::is_symlink(dest / "B.PKT"));
  EXPECT_EQ(ReadFile(source / "victim"), "untouched");
  EXPECT_EQ(ReadFile(dest / "B_1.PKT"), "new b");
  EXPECT_EQ(ReadFile(dest / "C.PKT"), "c1");
  EXPECT_EQ(ReadFile(dest / "C_1.PKT"), "c2");
  // Six names: A.PKT, A_1.PKT, the link B.PKT, B_1.PKT, C.PKT and C_1.PKT.
  EXPECT_EQ(NamesIn(dest).size(), 6u);
}

TEST_F(PackerUnpack, TenThousandCopiesOfOneNameAllArrive) {
  WriteFile(dest / "SAME_3.PKT", "old");
  // Only the copies looked at carry data: removing thousands of files that
  // hold data costs seconds on some file systems.
  std::vector<TZipEntry> entries;
  // There are 10001 entries, and all flatten to SAME.PKT. Entry 0 takes SAME.PKT and entry i takes
  // SAME_i, except that SAME_3 is already taken, so entry 3 becomes SAME_4 and every later one
  // shifts by one, up to SAME_10001. Only i % 1000 < 4 carries data, that is entries 0 to 3 and
  // 10000.
  for (int i = 0; i <= 10000; ++i)
    entries.push_back({"dir" + std::to_string(i % 7) + "/SAME.PKT", i % 1000 < 4 ? std::to_string(i) : ""});
  WriteZip(source / "same.zip", entries);
  ASSERT_TRUE(packers.Unpack(*packers.FindPacker(u"PKZip"), source / "same.zip", dest))
      << ::testing::PrintToString(notifier.Errors);
  // 10001 unpacked files plus the old SAME_3.PKT.
  EXPECT_EQ(NamesIn(dest).size(), 10002u);
  EXPECT_EQ(ReadFile(dest / "SAME.PKT"), "0");
  EXPECT_EQ(ReadFile(dest / "SAME_2.PKT"), "2");
  EXPECT_EQ(ReadFile(dest / "SAME_3.PKT"), "old");
  EXPECT_EQ(ReadFile(dest / "SAME_4.PKT"), "3");
  EXPECT_EQ(ReadFile(dest / "SAME_10001.PKT"), "10000");
}

// Three 8 MiB entries of zeros in a small ZIP whose headers give no sizes.
TEST_F(PackerUnpack, AZipThatUnpacksBeyondItsLimitsIsStoppedAndLeavesNothing) {
  constexpr uint64_t MiB = 1024 * 1024;
  WriteZipOfZeros(source / "bomb.zip", {"A.PKT", "B.PKT", "C.PKT"}, 8 * MiB);
  // The archive stays under a tenth of a MiB although it unpacks to 24 MiB.
  ASSERT_LT(fs::file_size(source / "bomb.zip"), MiB / 10);
  struct {
    const char* name;
    TUnpackLimits limits;
    TUnpackResult result;
  } cases[] = {
      {"default limits", {}, TUnpackResult::Ok},
      {"total exactly reached", {24 * MiB, 100, 64 * MiB}, TUnpackResult::Ok},
      {"total exceeded", {24 * MiB - 1, 100, 64 * MiB}, TUnpackResult::TooBig},
      {"ratio exceeded", {1024 * MiB, 100, 1 * MiB}, TUnpackResult::TooBig},
  };
  for (const auto& c : cases) {
    // The destination is recreated so that each case starts empty.
    fs::remove_all(dest);
    fs::create_directory(dest);
    EXPECT_EQ(packers.Unpack(*packers.FindPacker(u"PKZip"), source / "bomb.zip", dest, c.limits), c.result) << c.name;
    // A stopped unpack leaves no partial files behind.
    EXPECT_EQ(NamesIn(dest).size(), c.result == TUnpackResult::Ok ? 3u : 0u) << c.name;
  }
  // Exceeding a limit is reported only by the result; no error is shown to the user.
  EXPECT_TRUE(notifier.Errors.empty()) << notifier.Errors.front();
  ExpectNothingOutside();
}

TEST_F(PackerUnpack, AnExternalUnpackerWritingBeyondTheLimitIsKilledAndLeavesNothing) {
  // The time limit is far above the test's run time, so only the size limit can stop the script.
  // With "exec sleep 60", the size limit must also act while the process is still running, not
  // only after it exits.
  packers.UnpackTimeLimit = std::chrono::seconds(30);
  // 1 MiB total, while the script writes 2,000,000 bytes, which is more than 1,048,576.
  const TUnpackLimits limits{1024 * 1024, 100, 1024 * 1024};
  WriteFile(source / "bundle", "x");
  for (const char* afterWriting : {"exit 0\n", "exec sleep 60\n"}) {
    const fs::path script = Script(std::string("head -c 2000000 /dev/zero > BIG.PKT\n") + afterWriting);
    auto packer = Command("/bin/sh \"" + script.string() + "\"");
    EXPECT_EQ(packers.Unpack(*packer, source / "bundle", dest, limits), TUnpackResult::TooBig) << afterWriting;
    EXPECT_TRUE(NamesIn(dest).empty()) << afterWriting;
  }
  EXPECT_TRUE(notifier.Errors.empty()) << notifier.Errors.front();
  ExpectNothingOutside();
}

TEST_F(PackerUnpack, HostileArcNamesLandFlatInsideTheDestination) {
  REQUIRE_PROGRAM("/usr/bin/nomarch", "nomarch");
  WriteFile(dest / "A.PKT", "old");
  WriteFile(source / "hostile.arc",
            ArcArchive({{"../../ESC.PKT", "1"}, {"/tmp/ABS.PKT", "2"}, {"A.PKT", "3"}, {"-X", "4"}}));
  // The existing A.PKT keeps "old" and the archive's A.PKT becomes A_1.PKT. Paths are flattened,
  // and no file name starts with '-'.
  ASSERT_TRUE(packers.Unpack(*packers.FindPacker(u"PKArc"), source / "hostile.arc", dest)) << notifier.Errors.size();
  ExpectNothingOutside();
  EXPECT_EQ(ReadFile(dest / "A.PKT"), "old");
  EXPECT_EQ(ReadFile(dest / "A_1.PKT"), "3");
  for (const auto& entry : fs::directory_iterator(dest)) {
    EXPECT_TRUE(entry.is_regular_file()) << entry.path();
    EXPECT_NE(entry.path().filename().string().front(), '-') << entry.path();
  }
  // Five files: the old A.PKT, A_1.PKT and one file each for the three other entries.
  EXPECT_EQ(NamesIn(dest).size(), 5u);
}

TEST_F(PackerUnpack, ADamagedArchiveFailsWithAnErrorAndLeavesNothing) {
  std::string noise;
  // The top byte of a linear congruential sequence gives 5000 varied bytes that are the same on
  // every run.
  for (uint32_t x = 1; noise.size() < 5000;) {
    x = x * 1103515245u + 12345u;
    noise += static_cast<char>(x >> 24);
  }
  WriteZip(source / "damaged.zip", {{"FIRST.PKT", noise}, {"SECOND.PKT", noise}});
  std::string bytes = ReadFile(source / "damaged.zip");
  // The cut lands 200 bytes after the second name, so the first entry is whole and the second is
  // cut off; still nothing may be kept.
  WriteFile(source / "damaged.zip", bytes.substr(0, bytes.find("SECOND.PKT") + 200));
  EXPECT_FALSE(packers.Unpack(*packers.FindPacker(u"PKZip"), source / "damaged.zip", dest));
  EXPECT_TRUE(NamesIn(dest).empty());
  ASSERT_EQ(notifier.Errors.size(), 1u);
  // One line that names the archive once.
  EXPECT_EQ(notifier.Errors[0].rfind("Fehler beim Entpacken: " + (source / "damaged.zip").string() + ": ", 0), 0u)
      << notifier.Errors[0];
  // The search starts inside the first occurrence of the path, which begins after the 23-character
  // prefix, so it only finds a second mention.
  EXPECT_EQ(notifier.Errors[0].find((source / "damaged.zip").string(), 30), std::string::npos) << notifier.Errors[0];

  // A file with just a few header bytes also fails, and adds exactly one more error.
  WriteFile(source / "notrar.fr0", "Rar!\x1a\x07\x00 but nothing else");
  EXPECT_FALSE(packers.Unpack(*packers.FindPacker(u"RAR"), source / "notrar.fr0", dest));
  EXPECT_EQ(notifier.Errors.size(), 2u);
  EXPECT_TRUE(NamesIn(dest).empty());
}

TEST_F(PackerUnpack, ExternalCommandsRunWithoutAShellAndTheirFilesComeOutFlat) {
  // The script exits with 3 unless "two words" arrives as one argument. It then tries nested
  // output, a symlink, a FIFO, a write into the parent directory and a setuid mode.
  const fs::path script = Script(
      "test \"$1\" = \"two words\" || exit 3\n"
      "mkdir -p sub/deeper && printf nested > sub/deeper/NESTED.PKT\n"
      "cat \"$2\" > COPY.PKT\n"
      "ln -s /etc/passwd LINK.PKT\n"
      "mkfifo FIFO.PKT\n"
      "printf low > ../LOW.PKT\n"
      "chmod 4777 COPY.PKT\n");
  // The archive name contains "; rm -rf" and must reach the script as a single plain argument,
  // "$2", without shell interpretation.
  WriteFile(source / "in; rm -rf x.zip", "archive bytes");
  auto packer = Command("/bin/sh \"" + script.string() + "\" \"two words\"");
  ASSERT_TRUE(packers.Unpack(*packer, source / "in; rm -rf x.zip", dest)) << notifier.Errors.size();
  // Only regular files are taken: the nested file comes out flat, while the symlink and the FIFO
  // are dropped.
  EXPECT_EQ(NamesIn(dest), (std::vector<std::string>{"COPY.PKT", "NESTED.PKT"}));
  EXPECT_EQ(ReadFile(dest / "COPY.PKT"), "archive bytes");
  EXPECT_EQ(ReadFile(dest / "NESTED.PKT"), "nested");
  // The mode set by chmod 4777 is not carried over; the placed file has mode 0644.
  EXPECT_EQ(fs::status(dest / "COPY.PKT").permissions(), fs::perms(0644));
  ExpectNothingOutside();
}

TEST_F(PackerUnpack, AnExternalCommandThatFailsPlacesNothingAndShowsNoError) {
  const fs::path script = Script("printf x > PART.PKT\nexit 2\n");
  auto packer = Command("/bin/sh \"" + script.string() + "\"");
  WriteFile(source / "bundle", "x");
  // A non-zero exit status makes Unpack fail and discards the partial file, without showing an
  // error.
  EXPECT_FALSE(packers.Unpack(*packer, source / "bundle", dest));
  EXPECT_TRUE(NamesIn(dest).empty());
  EXPECT_TRUE(notifier.Errors.empty());
}

TEST_F(PackerUnpack, AMissingProgramIsAnErrorThatNamesIt) {
  WriteFile(source / "bundle", "x");
  EXPECT_FALSE(packers.Unpack(*Command("harbinet-no-such-unpacker -x"), source / "bundle", dest));
  ASSERT_EQ(notifier.Errors.size(), 1u);
  // A program that cannot be found is reported with its name from the command's first word.
  EXPECT_NE(notifier.Errors[0].find("\"harbinet-no-such-unpacker\" wurde nicht gefunden"), std::string::npos)
      << notifier.Errors[0];
  EXPECT_TRUE(NamesIn(dest).empty());

  try {
    // RunProgram throws EUnpackError; its message mentions the package named by the last argument.
    RunProgram({"harbinet-no-such-arj", "e"}, dest, TUnpackControl{}, "arj");
    ADD_FAILURE() << "no error";
  } catch (const EUnpackError& e) {
    EXPECT_NE(std::string(e.what()).find("Debian-Paket \"arj\""), std::string::npos) << e.what();
  }
}

TEST_F(PackerUnpack, AnIntegratedCommandOfNoKnownFormatFailsSilently) {
  WriteFile(source / "bundle", "PK\x03\x04xxxxxxxx");
  // An integrated command naming no known format fails without an error, even though the file
  // matches the zip signature.
  EXPECT_FALSE(packers.Unpack(*Command("Integrated UnFoo"), source / "bundle", dest));
  EXPECT_TRUE(notifier.Errors.empty());
  EXPECT_TRUE(NamesIn(dest).empty());
}

bool ProcessGone(pid_t pid) {
  // kill with signal 0 only tests whether the pid exists. A zombie still exists, so its state is
  // read next.
  if (::kill(pid, 0) != 0)
    return true;
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  // The state letter follows ") " after the command name, which may itself contain ')', hence
  // rfind. A zombie ('Z') counts as gone.
  const size_t close = stat.rfind(')');
  return close != std::string::npos && stat.size() > close + 2 && stat[close + 2] == 'Z';
}

TEST_F(PackerUnpack, AStopRequestKillsTheRunningUnpackerAndItsChildren) {
  const fs::path pidFile = source / "child.pid";
  // The script starts a background sleep, writes that child's pid to the file named by $1 and
  // waits, so the unpacker has a child of its own.
  const fs::path script = Script("sleep 60 &\necho $! > \"$1\"\nwait\n");
  auto packer = Command("/bin/sh \"" + script.string() + "\" \"" + pidFile.string() + "\"");
  WriteFile(source / "bundle", "x");
  std::stop_source stop;
  std::jthread stopper([&stop, &pidFile] {
    // The stopper waits up to 5 seconds for the pid to be written before requesting the stop.
    for (int i = 0; i < 500 && ReadFile(pidFile).size() < 2; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stop.request_stop();
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(packers.Unpack(*packer, source / "bundle", dest, stop.get_token()));
  // Returning well under the 60-second sleep shows the stop ended the run.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_TRUE(notifier.Errors.empty());
  const pid_t child = std::stoi(ReadFile(pidFile));
  // The child may need a moment to die after the kill, so the check polls for up to 2 seconds.
  for (int i = 0; i < 200 && !ProcessGone(child); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(ProcessGone(child));
  EXPECT_TRUE(NamesIn(dest).empty());
}

TEST_F(PackerUnpack, AnUnpackerThatRunsTooLongIsKilledWithAnError) {
  // One second is far shorter than the 60-second sleep; a time-out is shown as an error whose text
  // contains "Zeitlimit".
  packers.UnpackTimeLimit = std::chrono::seconds(1);
  const fs::path script = Script("exec sleep 60\n");
  WriteFile(source / "bundle", "x");
  EXPECT_FALSE(packers.Unpack(*Command("/bin/sh \"" + script.string() + "\""), source / "bundle", dest));
  ASSERT_EQ(notifier.Errors.size(), 1u);
  EXPECT_NE(notifier.Errors[0].find("Zeitlimit"), std::string::npos) << notifier.Errors[0];
}

}  // namespace
