#include "ClientProcess.h"
#include "ScratchDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

using namespace brellis_test;

namespace
{

struct Outcome
{
    int m_exitCode;
    std::string m_stdout;
    std::string m_stderr;
};

/// The seeded chain of the two algorithms with random engines, printing every kept hit of every event.
std::string GeneratingConfiguration(const bool seedPerEvent)
{
    return std::string("<kestova>") + (seedPerEvent ? "<SeedRandomEnginesPerEvent>true</SeedRandomEnginesPerEvent>" : "") +
           "<algorithm type=\"CreateAdditionalCaloHits\"><NCaloHitsToMake>30</NCaloHitsToMake>"
           "<SetCurrentListToInputList>true</SetCurrentListToInputList></algorithm>"
           "<algorithm type=\"SelectHitSubset\"><HitSelectionFraction>0.7</HitSelectionFraction>"
           "<OutputListName>Kept</OutputListName></algorithm>"
           "<algorithm type=\"DisplayLists\"><DisplayCurrentCaloHits>true</DisplayCurrentCaloHits></algorithm></kestova>\n";
}

/// Prints the hits of each event read.
const std::string PRINTING_CONFIGURATION("<kestova><algorithm type=\"DisplayLists\"><DisplayCurrentCaloHits>true"
                                         "</DisplayCurrentCaloHits></algorithm></kestova>\n");

class RunSplitting : public testing::Test
{
protected:
    void Write(const std::string &name, const std::string &text) const { std::ofstream(m_scratch / name) << text; }

    Outcome Run(const std::vector<std::string> &arguments) const
    {
        ClientProcess process(arguments, m_scratch.GetPath());
        const int exitCode(process.Wait());
        return Outcome{exitCode, process.GetStdout(), process.GetStderr()};
    }

    /// Runs and expects success.
    std::string RunOk(const std::vector<std::string> &arguments) const
    {
        const Outcome outcome(this->Run(arguments));
        EXPECT_EQ(0, outcome.m_exitCode) << outcome.m_stderr;
        return outcome.m_stdout;
    }

    ScratchDirectory m_scratch;
};

/// The printed lines of each event, addresses masked: a new event starts at each count line of calo hits.
std::vector<std::string> SplitIntoEvents(const std::string &output)
{
    const std::string masked(std::regex_replace(output, std::regex("0x[0-9a-f]+"), "0x?"));
    std::vector<std::string> events;
    std::istringstream lines(masked);

    for (std::string line; std::getline(lines, line);)
    {
        if (0 == line.rfind("---", 0) && std::string::npos != line.find(" calo hits in current list"))
            events.emplace_back();

        if (events.empty())
            ADD_FAILURE() << "a line before the first event: " << line;
        else
            events.back() += line + "\n";
    }

    return events;
}

std::string ReadFile(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<std::string> Slice(const std::vector<std::string> &events, const std::size_t first, const std::size_t n)
{
    return std::vector<std::string>(events.begin() + first, events.begin() + first + n);
}

} // namespace

TEST_F(RunSplitting, SkipGivesTheEventsOfTheWholeRunFromAnInputFileOrGenerated)
{
    this->Write("seeded.xml", GeneratingConfiguration(true));
    this->Write("print.xml", PRINTING_CONFIGURATION);
    const std::vector<std::string> whole(
        SplitIntoEvents(this->RunOk({"--config", "seeded.xml", "--events", "6", "--write-events", "whole.bin"})));
    ASSERT_EQ(6u, whole.size());

    // Generated: the draws of an event depend on its number alone.
    EXPECT_EQ(Slice(whole, 2, 3), SplitIntoEvents(this->RunOk({"--config", "seeded.xml", "--skip", "2", "--events", "3",
                                                               "--write-events", "generated.bin"})));

    // Read: the events of the file from the third on are those generated for the slice, byte for byte.
    this->RunOk({"--config", "print.xml", "--input", "whole.bin", "--skip", "2", "--events", "3", "--write-events", "read.bin"});
    this->RunOk({"--config", "seeded.xml", "--events", "3", "--write-events", "first.bin"});
    const std::string generated(ReadFile(m_scratch / "generated.bin"));
    EXPECT_EQ(generated, ReadFile(m_scratch / "read.bin"));
    EXPECT_NE(generated, ReadFile(m_scratch / "first.bin"));

    // Without --events the slice runs to the end of the file; a slice beyond its end has no event.
    EXPECT_EQ(2u, SplitIntoEvents(this->RunOk({"--config", "print.xml", "--input", "whole.bin", "--skip", "4"})).size());
    EXPECT_EQ("", this->RunOk({"--config", "print.xml", "--input", "whole.bin", "--skip", "9", "--events", "2"}));
}

TEST_F(RunSplitting, EnginesCarriedFromEventToEventRefuseASkip)
{
    this->Write("carried.xml", GeneratingConfiguration(false));
    const Outcome outcome(this->Run({"--config", "carried.xml", "--skip", "3"}));

    EXPECT_EQ(3, outcome.m_exitCode);
    EXPECT_EQ("", outcome.m_stdout);
    EXPECT_EQ("brellis-run: configuration error: carried.xml: line 1: <algorithm type=\"CreateAdditionalCaloHits\">: its "
              "random engine runs on from event to event, so with --skip 3 its draws would not be those of the whole "
              "run; set <SeedRandomEnginesPerEvent>true</SeedRandomEnginesPerEvent> in the run configuration to seed "
              "each event's draws from its number\n",
              outcome.m_stderr);
}
