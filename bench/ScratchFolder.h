// A scratch copy of the assembled host folder for one benchmark program,
// made on first use and removed at exit, so runs never write into the build's
// own host folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

class ScratchFolder {
  public:
    ScratchFolder() {
        char pattern[] = "/tmp/gate_bench-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        path = pattern;
        std::filesystem::copy(GATE_DEFAULT_ROOT, path, std::filesystem::copy_options::recursive);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    void WriteWorld(const std::string& text) const { std::ofstream(path + "/config/world.cfg") << text; }
    std::string path;
};

inline ScratchFolder& Scratch() {
    static ScratchFolder folder;
    return folder;
}
