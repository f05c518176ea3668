/*
 * Gives tests a scratch folder and a temporary change of working directory, both undone by
 * destructors. A WorkingDirectoryScope declared after the TempFolder it enters ends first, so the
 * process has left the folder before it is removed.
 */
#include "testing/temp_folder.h"

#include <fstream>
#include <random>

namespace fs = std::filesystem;

TempFolder::TempFolder(std::string_view prefix) {
    std::random_device random;
    path_ = fs::temp_directory_path() / (std::string(prefix) + std::to_string(random()));
    fs::create_directories(path_);
}

TempFolder::~TempFolder() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string TempFolder::write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    const fs::path file = path_ / name;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file.string();
}

WorkingDirectoryScope::WorkingDirectoryScope(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }

WorkingDirectoryScope::~WorkingDirectoryScope() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
}
