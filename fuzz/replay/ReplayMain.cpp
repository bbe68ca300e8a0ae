// Runs a fuzz target without libFuzzer, so that the test suite builds every
// target and tries each on every run: on the files named on the command line
// (a crash input to reproduce), or else on seeded random inputs of every
// length up to a few kilobytes, half of them printable text, since many of
// the formats are lines. A failing check aborts, as under libFuzzer.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {
void Run(const std::string& input) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}
}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  if (argc > 1) {
    for (int i = 1; i < argc; ++i) {
      std::ifstream in(argv[i], std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[i]);
        return 2;
      }
      Run({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    }
    return 0;
  }
  std::mt19937 random(1);
  std::string input;
  for (int run = 0; run < 1500; ++run) {
    input.resize(random() % 4096);
    const bool text = run % 2 == 1;
    for (char& c : input) c = static_cast<char>(text ? " \r\n:.0123456789ABCDEFabcdef/@"[random() % 29] : random());
    Run(input);
  }
  return 0;
}
