// Replays saved inputs through a fuzz target without libFuzzer, with the
// normal compiler: every file of each folder given (in name order), or each
// file given, is handed to LLVMFuzzerTestOneInput once. A crash, a sanitizer
// report or an abort of the target fails the replay; otherwise it says how
// many inputs it replayed and exits 0.
//   <target>_replay FOLDER_OR_FILE...
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: " << argv[0] << " FOLDER_OR_FILE...\n";
    return 2;
  }
  std::vector<std::filesystem::path> inputs;
  for (int a = 1; a < argc; ++a) {
    const std::filesystem::path given = argv[a];
    if (!std::filesystem::is_directory(given)) {
      inputs.push_back(given);
      continue;
    }
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(given))
      if (entry.is_regular_file()) found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    if (found.empty()) {
      std::cerr << given.string() << ": no inputs to replay\n";
      return 1;
    }
    inputs.insert(inputs.end(), found.begin(), found.end());
  }
  for (const std::filesystem::path& input : inputs) {
    std::ifstream file(input, std::ios::binary);
    if (!file) {
      std::cerr << input.string() << ": cannot read the file\n";
      return 1;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The input in a buffer of its own size, so that a read past its end is
    // seen by AddressSanitizer as it is under libFuzzer.
    std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
    std::cout << "replay: " << input.filename().string() << " (" << copy.size() << " bytes)" << std::endl;
    LLVMFuzzerTestOneInput(copy.empty() ? nullptr : copy.data(), copy.size());
  }
  std::cout << "replay: " << inputs.size() << " inputs, no findings\n";
  return 0;
}
