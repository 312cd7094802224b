// A plain main in place of libFuzzer's, for builds without clang: runs the
// harness once on each file named on the command line (none: on an empty
// input). Every build links the harnesses with it, so that they and what
// they link cannot rot unnoticed between fuzzing runs.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    if (argc < 2) {
        const std::uint8_t leer = 0;
        return LLVMFuzzerTestOneInput(&leer, 0);
    }
    for (int i = 1; i < argc; ++i) {
        std::ifstream datei(argv[i], std::ios::binary);
        if (!datei)
            return 1;
        const std::vector<char> daten{std::istreambuf_iterator<char>(datei), {}};
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(daten.data()), daten.size());
    }
    return 0;
}
