// Stands in for the program in the launch tests: writes which executable the kernel started
// (its resolved path) and its arguments, each ended by a zero byte (a path may hold a line break),
// to the file named by VILDARO_LAUNCH_RECORD, through a temporary name so that the test never reads
// half of it.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char* argv[])
{
    const char* record = std::getenv("VILDARO_LAUNCH_RECORD");
    if (record == nullptr) {
        return 2;
    }
    const std::string partial = std::string(record) + ".part";
    {
        std::ofstream out(partial, std::ios::binary);
        out << std::filesystem::read_symlink("/proc/self/exe").string() << '\0';
        for (int i = 1; i < argc; ++i) {
            out << argv[i] << '\0';
        }
    }
    return std::rename(partial.c_str(), record) == 0 ? 0 : 1;
}
