#pragma once
// A fresh directory for one test (mkdtemp below the system's temporary
// directory), removed with its contents when the test ends.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

class TScratchDir {
public:
    TScratchDir() {
        std::string t = (std::filesystem::temp_directory_path() / "vm_test_XXXXXX").string();
        if (mkdtemp(t.data()) != nullptr)
            Path = t;
    }
    ~TScratchDir() {
        std::error_code ec;
        if (!Path.empty())
            std::filesystem::remove_all(Path, ec);
    }
    TScratchDir(const TScratchDir&) = delete;
    TScratchDir& operator=(const TScratchDir&) = delete;

    // Path + "/" + Name.
    std::string File(const std::string& Name) const { return Path + "/" + Name; }

    // The whole content of a file ("" when it cannot be read).
    static std::string Contents(const std::string& FileName) {
        std::ifstream in(FileName, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void Put_File(const std::string& FileName, const std::string& Data) {
        std::ofstream out(FileName, std::ios::binary | std::ios::trunc);
        out << Data;
    }

    std::string Path; // empty when the directory could not be made
};
