/*
 * Pins down the byte layout that BinaryFileWriter gives single fields and how BinaryFileReader
 * takes them back. Tests of the written form write to a temporary file, let the writer go out of
 * scope, then compare the raw bytes after the header. Tests of damaged input go the other way:
 * they put hand-made bytes behind a valid header and check the status, the untouched target and
 * the error report. Multi-byte expectations are spelled out low byte first, so they hold on a
 * little-endian host.
 */
#include "FrameworkHarness.h"
#include "TemporaryFile.h"

#include "Persistency/BinaryFileReader.h"
#include "Persistency/BinaryFileWriter.h"

#include <gtest/gtest.h>

using namespace kestova;
using namespace brellis_test;

namespace
{

/// The bytes that the writer puts after the header for the given strings.
std::string WrittenStringBytes(const std::vector<std::string> &strings)
{
    TemporaryFile file(".bin");
    {
        BinaryFileWriter writer(file.GetName());
        EXPECT_EQ(STATUS_CODE_SUCCESS, writer.GetOpenStatus());

        for (const std::string &string : strings)
            EXPECT_EQ(STATUS_CODE_SUCCESS, writer.WriteVariable(string));

        // Closing explicitly yields a status to check, which the destructor at the end of the
        // scope cannot return.
        EXPECT_EQ(STATUS_CODE_SUCCESS, writer.Close());
    }
    // substr throws std::out_of_range if the file is shorter than the header, so a missing header
    // cannot pass as an empty result.
    return file.ReadBytes().substr(BinaryHeaderBytes().size());
}

} // namespace

TEST(BinaryFieldForm, FileBeginsWithFormatTagAndVersion)
{
    TemporaryFile file(".bin");
    {
        BinaryFileWriter writer(file.GetName());
        // Nothing is written or closed by hand here, so the comparison after the scope expects the
        // header from construction and destruction alone.
        EXPECT_EQ(BINARY, writer.GetFileType());
    }
    EXPECT_EQ(BinaryHeaderBytes(), file.ReadBytes());
    EXPECT_EQ(BINARY, Persistency::DetectFileType(file.GetName()));
}

TEST(BinaryFieldForm, StringIsLengthThenCharacters)
{
    // The size 7 (4 length bytes + 3 characters) is given because construction from a bare literal
    // would stop at the first zero byte. The literal is split because "a", "b" and "c" are hex
    // digits and would otherwise be read as part of the last \x00 escape.
    EXPECT_EQ(std::string("\x03\x00\x00\x00"
                          "abc",
                          7),
              WrittenStringBytes({"abc"}));
    EXPECT_EQ(std::string("\x00\x00\x00\x00", 4), WrittenStringBytes({""}));
    // An embedded zero counts as a character and no terminator is added: 4 + 2 bytes for the first
    // string, then 4 + 0 for the empty one, makes 10.
    EXPECT_EQ(std::string("\x02\x00\x00\x00"
                          "a\0"
                          "\x00\x00\x00\x00",
                          10),
              WrittenStringBytes({std::string("a\0", 2), ""}));
}

TEST(BinaryFieldForm, UnsignedIntIsItsFourBytesInMemoryOrder)
{
    TemporaryFile file(".bin");
    {
        BinaryFileWriter writer(file.GetName());
        // Four different byte values, so any swap in their order shows up.
        const unsigned int value(0x04030201u);
        EXPECT_EQ(STATUS_CODE_SUCCESS, writer.WriteVariable(value));
    }
    EXPECT_EQ(std::string("\x01\x02\x03\x04", 4), file.ReadBytes().substr(BinaryHeaderBytes().size()));
}

TEST(BinaryFieldForm, StringsRoundTripUnchanged)
{
    // The long string needs more than one length byte: 100000 is 0x000186A0, stored as A0 86 01
    // 00.
    const std::vector<std::string> strings{"abc",
                                           "",
                                           "two words",
                                           "  padded\t\n",
                                           std::string("zero\0inside", 11),
                                           std::string(1, '\0'),
                                           "\xC3\xA9t\xC3\xA9",
                                           std::string(100000, 'x'),
                                           "\xFF\xFE not UTF-8"};
    TemporaryFile file(".bin");
    {
        BinaryFileWriter writer(file.GetName());

        for (const std::string &string : strings)
            EXPECT_EQ(STATUS_CODE_SUCCESS, writer.WriteVariable(string));
    }

    BinaryFileReader reader(file.GetName());
    ASSERT_EQ(STATUS_CODE_SUCCESS, reader.GetOpenStatus()) << reader.GetLastErrorMessage();

    for (const std::string &expected : strings)
    {
        // Starts non-empty so that reading "" must really clear the target; an empty start would
        // hide a reader that left it alone.
        std::string read("previous");
        EXPECT_EQ(STATUS_CODE_SUCCESS, reader.ReadVariable(read));
        EXPECT_EQ(expected, read);
    }
}

TEST(BinaryFieldForm, StringCutInsideItsCharactersFailsAndLeavesTarget)
{
    TemporaryFile file(".bin");
    // The length promises 5 characters but only 2 follow, 6 bytes in all.
    file.WriteBytes(BinaryHeaderBytes() + std::string("\x05\x00\x00\x00"
                                                      "ab",
                                                      6));
    BinaryFileReader reader(file.GetName());
    ASSERT_EQ(STATUS_CODE_SUCCESS, reader.GetOpenStatus());

    std::string target("kept");
    std::string output(CaptureStdout([&]() { EXPECT_EQ(STATUS_CODE_FAILURE, reader.ReadVariable(target)); }));
    EXPECT_EQ("kept", target);
    // This failure is reported through GetLastErrorMessage alone, with nothing printed, unlike a
    // cut inside the length itself.
    EXPECT_EQ("", output);
    EXPECT_NE(std::string::npos, reader.GetLastErrorMessage().find("runs past the end of the file"))
        << reader.GetLastErrorMessage();
}

TEST(BinaryFieldForm, StringLengthBeyondTheFileIsRefusedBeforeAllocating)
{
    TemporaryFile file(".bin");
    // The length bytes give 4294967295, the largest 32-bit value, with just 3 characters behind
    // them.
    file.WriteBytes(BinaryHeaderBytes() + std::string("\xFF\xFF\xFF\xFF"
                                                      "abc",
                                                      7));
    BinaryFileReader reader(file.GetName());

    std::string target("kept");
    EXPECT_EQ(STATUS_CODE_FAILURE, reader.ReadVariable(target));
    EXPECT_EQ("kept", target);
    EXPECT_NE(std::string::npos, reader.GetLastErrorMessage().find("4294967295 characters")) << reader.GetLastErrorMessage();
}

TEST(BinaryFieldForm, StringCutInsideItsLengthReportsTheLengthRead)
{
    TemporaryFile file(".bin");
    // Only 2 of the 4 length bytes exist, so the nested read of the length fails before any
    // character is looked at.
    file.WriteBytes(BinaryHeaderBytes() + std::string("\x03\x00", 2));
    BinaryFileReader reader(file.GetName());

    std::string target("kept");
    const std::string output(CaptureStdout([&]() { EXPECT_EQ(STATUS_CODE_FAILURE, reader.ReadVariable(target)); }));
    EXPECT_EQ("kept", target);
    // Position 0 means the output must begin with this text; it stops before the file path, which
    // depends on the build.
    EXPECT_EQ(0u, output.find("this->ReadVariable(stringSize) return STATUS_CODE_FAILURE\n"
                              "    in function: ReadVariable<std::basic_string<char> >\n"
                              "    in file:     "))
        << output;
}

TEST(BinaryFieldForm, WritesAfterCloseFailAndReportTheLengthWrite)
{
    TemporaryFile file(".bin");
    BinaryFileWriter writer(file.GetName());
    EXPECT_EQ(STATUS_CODE_SUCCESS, writer.Close());

    const std::string output(CaptureStdout([&]() { EXPECT_EQ(STATUS_CODE_FAILURE, writer.WriteVariable(std::string("abc"))); }));
    // The length goes out first, so its write is the one reported as failing.
    EXPECT_EQ(0u, output.find("this->WriteVariable(stringSize) return STATUS_CODE_FAILURE\n"
                              "    in function: WriteVariable<std::basic_string<char> >\n"
                              "    in file:     "))
        << output;
    // The refused write must leave the closed file as it was, header only.
    EXPECT_EQ(BinaryHeaderBytes(), file.ReadBytes());
}

TEST(BinaryFieldForm, BoolIsOneByteAndOtherBytesAreRefused)
{
    TemporaryFile file(".bin");
    file.WriteBytes(BinaryHeaderBytes() + std::string("\x01\x00\x07", 3));
    BinaryFileReader reader(file.GetName());
    bool value(false);
    EXPECT_EQ(STATUS_CODE_SUCCESS, reader.ReadVariable(value));
    EXPECT_TRUE(value);
    EXPECT_EQ(STATUS_CODE_SUCCESS, reader.ReadVariable(value));
    EXPECT_FALSE(value);
    EXPECT_EQ(STATUS_CODE_FAILURE, reader.ReadVariable(value));
    // The previous read left false, so a reader that took 7 as true before failing would be caught
    // here.
    EXPECT_FALSE(value);
}
