#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace brellis_test
{

/// A file name in the test's temporary folder, unique to the running test and process (test programs may run side by
/// side); the file is removed at destruction.
class TemporaryFile
{
public:
    explicit TemporaryFile(const std::string &suffix)
    {
        const testing::TestInfo *const pTestInfo(testing::UnitTest::GetInstance()->current_test_info());
        std::string name(std::string(pTestInfo->test_suite_name()) + "_" + pTestInfo->name());

        for (char &c : name)
        {
            if ('/' == c)
                c = '_';
        }

        m_fileName = testing::TempDir() + name + "_" + std::to_string(getpid()) + "_" + std::to_string(s_nFiles++) + suffix;
    }

    ~TemporaryFile() { std::remove(m_fileName.c_str()); }

    const std::string &GetName() const { return m_fileName; }

    std::string ReadBytes() const
    {
        std::ifstream file(m_fileName, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    void WriteBytes(const std::string &bytes) const
    {
        std::ofstream file(m_fileName, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

private:
    std::string m_fileName;
    static inline unsigned int s_nFiles = 0;
};

/// The binary header that every binary event file starts with.
inline std::string BinaryHeaderBytes()
{
    return std::string("KestovaEventFile") + std::string("\x01\x00\x00\x00", 4);
}

} // namespace brellis_test
