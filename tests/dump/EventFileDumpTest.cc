// brellis-dump of event files, run as the program itself on files that the framework's writers wrote, whole, cut
// and damaged.

#include "CaloHitRecords.h"
#include "DumpRun.h"
#include "ScratchDirectory.h"

#include "Api/KestovaApi.h"
#include "Brellis/ContentRegistration.h"
#include "ExampleObjects/ExampleCaloHit.h"
#include "Persistency/BinaryFileWriter.h"
#include "Persistency/XmlFileWriter.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <regex>

#include <sys/stat.h>

using namespace kestova;
using namespace brellis_test;
using nlohmann::json;

namespace
{

/// A hit whose fields shown by the dump differ from the common test hit's.
void FillCaloHit(object_creation::CaloHitParameters &parameters, const float x, const float y, const float z)
{
    // The common values come first because this call sets every field and would undo the changes
    // below. The energy of 10 stays as the hadronic energy, while the input energy is replaced by
    // 0.1, so the two columns of the dump can be told apart.
    FillCaloHitParameters(parameters, x, y, z, 11, 10.f);
    parameters.m_cellGeometry = POINTING;
    parameters.m_time = 7.5f;
    parameters.m_inputEnergy = 0.1f;
    parameters.m_hitType = HCAL;
    parameters.m_hitRegion = ENDCAP;
    parameters.m_isInOuterSamplingLayer = true;
    // This address is larger than the greatest signed 64-bit integer, so the JSON test would
    // notice if it were written as a signed number.
    parameters.m_pParentAddress = reinterpret_cast<const void *>(static_cast<std::uintptr_t>(0xFFFFFFFFFFFF0000ull));
}

/// Three events: a plain hit, two custom hits, a track and an MC particle; nothing; seven plain hits.
template <typename WRITER>
void WriteEventFile(const std::string &fileName, const std::string &additionalProperty)
{
    // The assertions in this function only leave the function itself, not the test that calls it.
    // Callers therefore wrap it in ASSERT_NO_FATAL_FAILURE, so that they do not go on with a
    // half-written file.
    const Kestova kestova;
    ASSERT_EQ(STATUS_CODE_SUCCESS, BrellisRegisterContent(kestova));
    WRITER writer(fileName);
    ASSERT_EQ(STATUS_CODE_SUCCESS, writer.GetOpenStatus());

    object_creation::CaloHitParameters plainHit;
    FillCaloHit(plainHit, 1.5f, -2.25f, 0.001f);
    ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::CreateCaloHit(kestova, plainHit));

    // The caller's text goes to the first custom hit, which is hit 1 of event 0 after the plain
    // one; hit 2 always carries "second".
    for (const std::string &property : {additionalProperty, std::string("second")})
    {
        ExampleCaloHitParameters exampleHit;
        FillCaloHit(exampleHit, 20.f, 30.f, -40.f);
        exampleHit.m_additionalProperty = property;
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::CreateCaloHit(kestova, exampleHit, ExampleCaloHitFactory()));
    }

    object_creation::TrackParameters track;
    track.m_d0 = 0.5f;
    track.m_z0 = -0.25f;
    track.m_particleId = -211;
    track.m_charge = -1;
    track.m_mass = 0.13957f;
    track.m_momentumAtDca = CartesianVector(1.f, 2.f, 3.f);
    track.m_positionAtStart = CartesianVector(4.f, 5.f, 6.f);
    track.m_positionAtEnd = CartesianVector(7.f, 8.f, 9.f);
    track.m_pParentAddress = static_cast<const void *>(nullptr);
    ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::CreateTrack(kestova, track));

    object_creation::MCParticleParameters mcParticle;
    mcParticle.m_energy = 91.2f;
    mcParticle.m_momentum = CartesianVector(0.f, 0.f, 45.6f);
    mcParticle.m_vertex = CartesianVector(0.f, 0.f, 0.f);
    mcParticle.m_endpoint = CartesianVector(1.f, 1.f, 1.f);
    mcParticle.m_particleId = 23;
    mcParticle.m_pParentAddress = static_cast<const void *>(nullptr);
    ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::CreateMCParticle(kestova, mcParticle));

    // The objects made above belong to event 0. Each pass writes what the instance holds and then
    // resets it, so event 1 is empty and event 2 holds only the hits made in the inner loop. That
    // gives 3 + 0 + 7 = 10 hits in the file.
    for (unsigned int event = 0; event < 3; ++event)
    {
        // The test on the event number is part of the loop condition, so the loop ends at once for
        // events 0 and 1. In event 2 the hits lie at x = 0 to 6, which lets a damage case pick out
        // the last one by its position.
        for (unsigned int hit = 0; (2 == event) && (hit < 7); ++hit)
        {
            FillCaloHit(plainHit, static_cast<float>(hit), 0.f, 0.f);
            ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::CreateCaloHit(kestova, plainHit));
        }

        ASSERT_EQ(STATUS_CODE_SUCCESS, writer.WriteEvent(kestova));
        ASSERT_EQ(STATUS_CODE_SUCCESS, KestovaApi::Reset(kestova));
    }

    // Closing is checked as well, because the tests read the file from another process straight
    // afterwards.
    ASSERT_EQ(STATUS_CODE_SUCCESS, writer.Close());
}

struct FileKind
{
    std::string m_name; ///< as the dump calls it
    std::string m_suffix;
    // Takes the file name and then the additional property of the first custom hit.
    void (*m_write)(const std::string &, const std::string &);
};

// The damage cases pick a kind by its place in this list, so the binary kind must stay first and
// the XML kind second.
const std::vector<FileKind> FILE_KINDS{{"binary", ".bin", &WriteEventFile<BinaryFileWriter>},
                                       {"XML", ".xml", &WriteEventFile<XmlFileWriter>}};

} // namespace

// Both kinds of file must give the same dump apart from the name of the format in the first line,
// so one set of expectations serves for both.
TEST(EventFileDump, ShowsEachEventsCountsAndFirstObjectsAndTheFilesTotals)
{
    for (const FileKind &kind : FILE_KINDS)
    {
        SCOPED_TRACE(kind.m_name);
        const ScratchDirectory directory;
        const std::string fileName(directory / ("events" + kind.m_suffix));
        ASSERT_NO_FATAL_FAILURE(kind.m_write(fileName, "first"));

        const DumpRun run(RunDump(directory, {fileName, "--entries", "2"}));
        EXPECT_EQ(0, run.m_exitCode);
        EXPECT_EQ("", run.m_stderr);
        const std::vector<std::string> lines(Lines(run.m_stdout));
        // One line for the file, 11 for event 0 (its counts, then a title, a column header and
        // rows for hits, tracks and MC particles: 4 + 3 + 3), one for event 1, five for event 2
        // and one for the totals make 19. The fixed indices below rely on this layout.
        ASSERT_EQ(19u, lines.size()) << run.m_stdout;
        EXPECT_EQ(fileName + ": " + kind.m_name + " event file", lines[0]);
        EXPECT_EQ("event 0: 3 calo hits (2 of them ExampleCaloHit), 1 track, 1 MC particle", lines[1]);
        EXPECT_EQ("  calo hits 0 to 1 of 3:", lines[2]);
        // regex_match has to match the whole line, so an extra or missing column fails the test,
        // while " +" leaves the column widths free.
        EXPECT_TRUE(
            std::regex_match(lines[3], std::regex(" +# +Class +PositionVector +Time +InputEnergy +HadronicEnergy +HitType "
                                                  "+Layer +AdditionalProperty")))
            << lines[3];
        // The columns after the position are time 7.5, input energy 0.1, hadronic energy 10, hit
        // type and layer 11. The final dash stands for the additional property, which a plain hit
        // does not have.
        EXPECT_TRUE(std::regex_match(lines[4], std::regex(" +0 +CaloHit +\\(1.5, -2.25, 0.001\\) +7.5 +0.1 +10 +HCAL +11 +-")))
            << lines[4];
        EXPECT_TRUE(std::regex_match(lines[5], std::regex(" +1 +ExampleCaloHit +\\(20, 30, -40\\) .* first"))) << lines[5];
        EXPECT_EQ("  tracks 0 to 0 of 1:", lines[6]);
        EXPECT_TRUE(std::regex_match(lines[8], std::regex(" +0 +0.5 +-0.25 +-211 +-1 +0.13957 +\\(1, 2, 3\\) +\\(4, 5, 6\\) "
                                                          "+\\(7, 8, 9\\)")))
            << lines[8];
        EXPECT_EQ("  MC particles 0 to 0 of 1:", lines[9]);
        EXPECT_EQ("event 1: 0 calo hits, 0 tracks, 0 MC particles", lines[12]);
        EXPECT_EQ("event 2: 7 calo hits, 0 tracks, 0 MC particles", lines[13]);
        EXPECT_EQ("  calo hits 0 to 1 of 7:", lines[14]);
        // The totals cover all ten hits, although only two of each event were listed.
        EXPECT_EQ(fileName + ": 3 events, 10 calo hits (2 of them ExampleCaloHit), 1 track, 1 MC particle", lines[18]);
    }
}

TEST(EventFileDump, JsonHoldsEveryFieldAsWrittenAndTheChosenEvents)
{
    for (const FileKind &kind : FILE_KINDS)
    {
        SCOPED_TRACE(kind.m_name);
        const ScratchDirectory directory;
        const std::string fileName(directory / ("events" + kind.m_suffix));
        ASSERT_NO_FATAL_FAILURE(kind.m_write(fileName, "first"));

        // This run also tries the form with an equals sign, where the test above gives the value
        // as a separate argument.
        const DumpRun run(RunDump(directory, {fileName, "--json", "--entries=all", "--events", "1"}));
        EXPECT_EQ(0, run.m_exitCode);
        const json dump(json::parse(run.m_stdout));
        EXPECT_EQ(kind.m_name, dump["format"]);
        // The totals count the whole file, while --events 1 limits only the events that are shown.
        EXPECT_EQ(3, dump["nEvents"]);
        EXPECT_EQ(10, dump["nCaloHits"]);
        EXPECT_TRUE(dump["error"].is_null());
        ASSERT_EQ(1u, dump["events"].size());

        const json &event(dump["events"][0]);
        EXPECT_EQ(0, event["event"]);
        EXPECT_EQ(2, event["nExampleCaloHits"]);
        ASSERT_EQ(3u, event["caloHits"].size());
        const json &hit(event["caloHits"][0]);
        EXPECT_EQ(std::vector<float>({1.5f, -2.25f, 0.001f}), hit["PositionVector"].get<std::vector<float>>());
        // Comparing for equality is intended: the number in the document must have enough digits
        // to give back the very same float, although 0.1 has no exact binary form.
        EXPECT_EQ(0.1f, hit["InputEnergy"].get<float>());
        EXPECT_EQ("POINTING", hit["CellGeometry"]);
        EXPECT_EQ("ENDCAP", hit["HitRegion"]);
        EXPECT_EQ(true, hit["IsInOuterSamplingLayer"]);
        EXPECT_EQ(0xFFFFFFFFFFFF0000ull, hit["ParentAddress"].get<std::uint64_t>());
        // A plain hit has the key with a null value, where the text form shows a dash.
        EXPECT_TRUE(hit["AdditionalProperty"].is_null());
        EXPECT_EQ("ExampleCaloHit", event["caloHits"][1]["Class"]);
        EXPECT_EQ("first", event["caloHits"][1]["AdditionalProperty"]);
        EXPECT_EQ("second", event["caloHits"][2]["AdditionalProperty"]);
        EXPECT_EQ(0.13957f, event["tracks"][0]["Mass"].get<float>());
        EXPECT_EQ(23, event["mcParticles"][0]["ParticleId"]);

        // Skipped events are read, not shown.
        const json later(json::parse(RunDump(directory, {fileName, "--json", "--skip", "2", "--entries", "0"}).m_stdout));
        // Skipping two of the three events leaves the last, which keeps its number 2 in the file.
        // With --entries 0 its hit array is there but empty, although the event holds seven hits.
        ASSERT_EQ(1u, later["events"].size());
        EXPECT_EQ(2, later["events"][0]["event"]);
        EXPECT_EQ(0u, later["events"][0]["caloHits"].size());
        EXPECT_EQ(3, later["nEvents"]);
    }
}

// The property holds an escape sequence, a carriage return, a backslash, the control character
// U+009B in UTF-8 and a byte that is not valid UTF-8. The literal is split before "31m" because
// the compiler would otherwise read those digits as part of the hexadecimal escape.
TEST(EventFileDump, TextOfTheFileCannotActOnTheTerminal)
{
    const ScratchDirectory directory;
    const std::string fileName(directory / "events.bin");
    ASSERT_NO_FATAL_FAILURE(WriteEventFile<BinaryFileWriter>(fileName, "\033[2J\r\\\xC2\x9B"
                                                                       "31m\xFF"));

    const DumpRun run(RunDump(directory, {fileName, "--events", "1"}));
    EXPECT_EQ(0, run.m_exitCode);
    // Control characters appear as \x and two digits, and the backslash is doubled so that a real
    // one cannot be mistaken for the start of such an escape. The invalid byte becomes U+FFFD,
    // whose UTF-8 form is EF BF BD.
    EXPECT_NE(std::string::npos, run.m_stdout.find(" \\x1b[2J\\x0d\\\\\\x9b31m\xEF\xBF\xBD\n")) << run.m_stdout;

    const json dump(json::parse(RunDump(directory, {fileName, "--json"}).m_stdout));
    // Parsing undoes the JSON escapes, so the control characters and the backslash come back
    // unchanged. Only the invalid byte is replaced, since JSON text has to be valid UTF-8.
    EXPECT_EQ("\033[2J\r\\\xC2\x9B"
              "31m\xEF\xBF\xBD",
              dump["events"][0]["caloHits"][1]["AdditionalProperty"]);
}

TEST(EventFileDump, DamagedFileShowsTheEventsBeforeTheFaultAndTheReadersMessage)
{
    struct Case
    {
        std::string m_kind;
        std::string m_what;
        std::function<std::string(const std::string &)> m_damage; ///< the damaged bytes from the whole file's
        unsigned int m_nEventsBefore;
        // Messages count events and hits from 1, whereas the dump numbers events from 0. The hit
        // at position 6 0 0 is the seventh of the third event, so its message says event 3, calo
        // hit 7, and two events come before the fault.
        std::string m_message; ///< what the reader's message says, after the file's name
    };

    // The fraction is of the file's size in bytes, rounded down, so 0.3 of 1001 bytes keeps the
    // first 300. Which event a cut falls in depends on how the bytes are spread over the events,
    // so a change to WriteEventFile can call for other fractions.
    const auto cutAt(
        [](const double fraction) {
            return [fraction](const std::string &bytes)
            { return bytes.substr(0, static_cast<std::size_t>(fraction * bytes.size())); };
        });
    // The new bytes take the place of as many old ones, so the file keeps its length and only the
    // value at the offset changes.
    const auto overwrite(
        [](const std::size_t offset, const std::string &with)
        { return [offset, with](const std::string &bytes) { return std::string(bytes).replace(offset, with.size(), with); }; });
    const auto replace(
        [](const std::string &from, const std::string &to)
        {
            return [from, to](const std::string &bytes)
            {
                std::string damaged(bytes);
                const std::size_t position(damaged.find(from));
                // If the text to replace is missing, the file becomes the words "not found", which
                // do not give the expected message. The case then fails instead of quietly running
                // on an undamaged file.
                return (std::string::npos == position) ? std::string("not found") : damaged.replace(position, from.size(), to);
            };
        });

    // The binary hit count of event 0 follows the header (16 + 4 bytes), the record's tag (4) and length (8).
    const std::vector<Case> cases{
        {"binary", "cut in its header", [](const std::string &bytes) { return bytes.substr(0, 10); }, 0,
         ": neither an event file (binary or XML) nor a readable tree file (HDF5)"},
        {"binary", "cut in its first event", cutAt(0.3), 0, ": event 1: the file is cut inside the event"},
        {"binary", "cut in its last event", cutAt(0.9), 2, ": event 3: the file is cut inside the event"},
        {"binary", "with a count beyond its record", overwrite(32, std::string("\xFF\xFF\xFF\x7F", 4)), 0, ": event 1: "},
        {"binary", "of another format version",
         replace(std::string("KestovaEventFile\x01", 17), std::string("KestovaEventFile\x07", 17)), 0, "version"},
        {"XML", "cut in its first event", cutAt(0.3), 0, ": event 1: the file is cut inside the event"},
        {"XML", "cut in its last event", cutAt(0.95), 2, ": event 3: "},
        {"XML", "with a position that is no number", replace("<PositionVector>6 0 0", "<PositionVector>x 0 0"), 2,
         ": event 3, calo hit 7: "},
        {"XML", "with a hit type beyond its enumeration", replace("<HitType>2</HitType>", "<HitType>99</HitType>"), 0,
         ": event 1, calo hit 1: "}};

    for (const Case &damage : cases)
    {
        SCOPED_TRACE(damage.m_kind + " file " + damage.m_what);
        const ScratchDirectory directory;
        const FileKind &kind(("binary" == damage.m_kind) ? FILE_KINDS[0] : FILE_KINDS[1]);
        const std::string wholeFileName(directory / ("whole" + kind.m_suffix)), fileName(directory / ("damaged" + kind.m_suffix));
        ASSERT_NO_FATAL_FAILURE(kind.m_write(wholeFileName, "first"));
        WriteWholeFile(fileName, damage.m_damage(ReadWholeFile(wholeFileName)));

        const DumpRun textRun(RunDump(directory, {fileName}));
        EXPECT_EQ(4, textRun.m_exitCode);
        const std::vector<std::string> messages(Lines(textRun.m_stderr));
        // The fault must be reported in a single line, which the JSON check below compares with
        // the document's error.
        ASSERT_EQ(1u, messages.size()) << textRun.m_stderr;
        EXPECT_EQ(0u, messages[0].find("brellis-dump: " + fileName + ": ")) << messages[0];
        EXPECT_NE(std::string::npos, messages[0].find(damage.m_message)) << messages[0];

        // A file that is refused when it is opened gives no text at all, so there are no totals to
        // look at.
        if (!textRun.m_stdout.empty())
        {
            const std::string totals(fileName + ": " + std::to_string(damage.m_nEventsBefore) +
                                     " events read whole before the fault, ");
            EXPECT_EQ(0u, Lines(textRun.m_stdout).back().find(totals)) << textRun.m_stdout;
        }

        for (unsigned int event = 0; event < 3; ++event)
        {
            // Event lines follow the line with the file's name, so each has a newline before it.
            // With empty output no event counts as shown, so a case that expects events before the
            // fault still fails even though the totals were passed over.
            const bool isShown(std::string::npos != textRun.m_stdout.find("\nevent " + std::to_string(event) + ": "));
            EXPECT_EQ(event < damage.m_nEventsBefore, isShown) << textRun.m_stdout;
        }

        const DumpRun jsonRun(RunDump(directory, {fileName, "--json"}));
        EXPECT_EQ(4, jsonRun.m_exitCode);

        // A file that cannot be opened gives no document.
        if (!jsonRun.m_stdout.empty())
        {
            const json dump(json::parse(jsonRun.m_stdout));
            EXPECT_EQ(damage.m_nEventsBefore, dump["events"].size());
            EXPECT_EQ(damage.m_nEventsBefore, dump["nEvents"]);
            // The document carries the same message as standard error, without the program's name
            // in front.
            EXPECT_EQ(messages[0].substr(std::string("brellis-dump: ").size()), dump["error"]);
        }
    }
}

TEST(EventFileDump, NoCutOrDamagedFileCrashesIt)
{
    // Every cut of a small file of each kind, and the fuzz targets' seed files, as they are and cut.
    const ScratchDirectory directory;
    // The files written here are joined by the seed files, whose contents this test does not know,
    // so it checks only the exit code and the form of the output.
    std::vector<std::string> wholeFiles;

    for (const FileKind &kind : FILE_KINDS)
    {
        wholeFiles.push_back(directory / ("whole" + kind.m_suffix));
        ASSERT_NO_FATAL_FAILURE(kind.m_write(wholeFiles.back(), "first"));
    }

    for (const char *const folder : {"BinaryEventFileFuzzer", "XmlEventFileFuzzer"})
    {
        for (const auto &entry : std::filesystem::directory_iterator(std::string(BRELLIS_SOURCE_DIR) + "/fuzz/corpus/" + folder))
            wholeFiles.push_back(entry.path().string());
    }

    const std::string fileName(directory / "cut");

    for (const std::string &wholeFile : wholeFiles)
    {
        const std::string bytes(ReadWholeFile(wholeFile));

        // Starts with the whole file and shortens it by a fixed step, so at most 23 sizes are
        // tried per file. With 100 bytes the step is 1 + 100 / 23 = 5, giving 100, 95 and so on
        // down to 5. Taking the smaller of step and size keeps the unsigned size from wrapping
        // below 0.
        for (std::size_t size = bytes.size(); size > 0; size -= std::min(size, 1 + bytes.size() / 23))
        {
            SCOPED_TRACE(wholeFile + " cut to " + std::to_string(size) + " bytes");
            WriteWholeFile(fileName, bytes.substr(0, size));
            const DumpRun run(RunDump(directory, {fileName, "--json", "--entries", "all"}));
            // Reading the file whole (0) and reporting a fault in it (4) are the only accepted
            // ends.
            ASSERT_TRUE((0 == run.m_exitCode) || (4 == run.m_exitCode)) << run.m_exitCode << ": " << run.m_stderr;

            // Output may be absent when the file could not be opened, but what is printed must be
            // a complete document. json::accept tests that without throwing.
            EXPECT_TRUE(run.m_stdout.empty() || json::accept(run.m_stdout)) << run.m_stdout;
        }
    }
}

TEST(EventFileDump, BadCommandLineIsOneLineAndExitCode2AndAMissingFileAFolderOrAFifoExitCode4)
{
    // The files named here do not exist in the scratch folder, so exit code 2 instead of 4 shows
    // that the command line is judged before a file is opened.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{}, "brellis-dump: needs the file to dump"},
        {{"a.bin", "b.bin"}, "brellis-dump: dumps one file, not 2"},
        {{"a.bin", "--entries", "-1"}, "brellis-dump: --entries needs a whole number from 0 to 999999999 or \"all\", not \"-1\""},
        {{"a.bin", "--skip", "all"}, "brellis-dump: --skip needs a whole number from 0 to 999999999, not \"all\""},
        {{"a.bin", "--events"}, "brellis-dump: --events needs a whole number"},
        {{"a.bin", "--json=yes"}, "brellis-dump: --json takes no value, not \"yes\""},
        {{"a.bin", "--verbose"}, "brellis-dump: unknown option \"--verbose\""}};
    const ScratchDirectory directory;

    for (const auto &[arguments, message] : cases)
    {
        const DumpRun run(RunDump(directory, arguments));
        EXPECT_EQ(2, run.m_exitCode);
        EXPECT_EQ("", run.m_stdout);
        const std::vector<std::string> lines(Lines(run.m_stderr));
        ASSERT_EQ(1u, lines.size()) << run.m_stderr;
        // Only the start of the line is compared, so a message may go on after the expected text,
        // as the one for --events without a value may.
        EXPECT_EQ(0u, lines[0].find(message)) << lines[0];
    }

    const DumpRun missing(RunDump(directory, {directory / "no-such.bin"}));
    EXPECT_EQ(4, missing.m_exitCode);
    EXPECT_EQ("brellis-dump: " + (directory / "no-such.bin") + ": no such file\n", missing.m_stderr);
    const DumpRun folder(RunDump(directory, {directory.GetPath()}));
    EXPECT_EQ(4, folder.m_exitCode);
    EXPECT_EQ("brellis-dump: " + directory.GetPath() + ": it is a folder, not a file\n", folder.m_stderr);

    // Opening a FIFO that no one writes would wait for good, and reading one would take what its reader needs.
    ASSERT_EQ(0, mkfifo((directory / "fifo").c_str(), 0600));
    const DumpRun fifo(RunDump(directory, {directory / "fifo"}));
    EXPECT_EQ(4, fifo.m_exitCode);
    EXPECT_EQ("brellis-dump: " + (directory / "fifo") +
                  ": cannot be read: it is a FIFO or a pipe, not a regular file, and the readers need the file's size\n",
              fifo.m_stderr);
    // With --json too, a path that is refused leaves standard output empty instead of giving a
    // document with an error.
    const DumpRun device(RunDump(directory, {"/dev/null", "--json"}));
    EXPECT_EQ(4, device.m_exitCode);
    EXPECT_EQ("", device.m_stdout);
    EXPECT_EQ(0u, device.m_stderr.find("brellis-dump: /dev/null: cannot be read: it is a device or a socket")) << device.m_stderr;
}

TEST(EventFileDump, HelpListsEveryOptionThatItTakesAndTheExitCodes)
{
    const ScratchDirectory directory;
    const std::string fileName(directory / "events.bin");
    ASSERT_NO_FATAL_FAILURE(WriteEventFile<BinaryFileWriter>(fileName, "first"));
    const DumpRun help(RunDump(directory, {"--help"}));
    EXPECT_EQ(0, help.m_exitCode);
    EXPECT_EQ("", help.m_stderr);

    // Group 2 is the long option and group 3 the placeholder of its value, if it has one. Help
    // lines of another form do not match and are passed over.
    const std::regex optionLine("^  (-h, )?(--[a-z]+)( N| K)? .*");
    unsigned int nOptions(0);

    for (const std::string &line : Lines(help.m_stdout))
    {
        std::smatch match;

        if (!std::regex_match(line, match, optionLine))
            continue;

        // Each option found in the help is tried on a good file, with 1 as its value where a
        // placeholder is shown, so help that lists an option the program refuses fails here.
        std::vector<std::string> arguments{fileName, match[2]};

        if (match[3].matched)
            arguments.push_back("1");

        SCOPED_TRACE(line);
        EXPECT_EQ(0, RunDump(directory, arguments).m_exitCode);
        ++nOptions;
    }

    // The count guards against a change in the help's layout that would leave the loop with
    // nothing to try. It has to be raised when an option is added.
    EXPECT_EQ(5u, nOptions) << help.m_stdout;

    for (const char *const code : {"0 the file was read whole", "2 bad command line", "4 the file"})
        EXPECT_NE(std::string::npos, help.m_stdout.find(code)) << code;
}
