#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace brellis_test
{

/// A fresh folder under the system's temporary folder, removed with everything in it when the object goes.
class ScratchDirectory
{
public:
    ScratchDirectory()
    {
        std::string pattern((std::filesystem::temp_directory_path() / "brellis-test-XXXXXX").string());
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');

        if (!mkdtemp(buffer.data()))
            throw std::runtime_error("cannot make a scratch folder");

        m_path = buffer.data();
    }

    ScratchDirectory(const ScratchDirectory &) = delete;
    ScratchDirectory &operator=(const ScratchDirectory &) = delete;

    ~ScratchDirectory()
    {
        std::error_code errorCode;
        std::filesystem::remove_all(m_path, errorCode);
    }

    const std::string &GetPath() const { return m_path; }
    std::string operator/(const std::string &name) const { return (std::filesystem::path(m_path) / name).string(); }

    /// The names of the files in this folder, sorted.
    std::vector<std::string> ListFiles() const { return ListFilesOf(m_path); }

    /// The names of the files in a folder, sorted; none if it does not exist.
    static std::vector<std::string> ListFilesOf(const std::string &path)
    {
        std::vector<std::string> names;
        std::error_code errorCode;

        for (const auto &entry : std::filesystem::directory_iterator(path, errorCode))
            names.push_back(entry.path().filename().string());

        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string m_path;
};

inline std::string ReadWholeFile(const std::string &path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::string &path, const std::string &content)
{
    std::ofstream stream(path, std::ios::binary);
    stream << content;
}

} // namespace brellis_test
