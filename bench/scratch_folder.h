// The benchmarks that run the game run it in a folder of their own holding a
// copy of the shipped score table, as the program finds it beside itself.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace bench {

class ScratchFolder {
public:
    explicit ScratchFolder(const char* name)
        : previous_(std::filesystem::current_path()),
          dir_(std::filesystem::temp_directory_path() /
               (std::string(name) + "-" + std::to_string(::getpid()))) {
        namespace fs = std::filesystem;
        const fs::path source = fs::path(__FILE__).parent_path().parent_path() / "sys" / "80.dat";
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "sys");
        std::error_code error;
        fs::copy_file(source, dir_ / "sys" / "80.dat", error);
        if (error) std::fprintf(stderr, "%s: no score table at %s\n", name, source.c_str());
        fs::current_path(dir_);
    }
    ~ScratchFolder() {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

private:
    std::filesystem::path previous_;
    std::filesystem::path dir_;
};

}  // namespace bench
