/*
 * Runs brellis-run on a terminal long enough for its progress bar to appear, interrupts it, and
 * checks the captured bytes. GetDrawnLines cuts the drawings out of those bytes by the erase
 * sequence in front of each one. RunUntilInterrupted holds the timing and drawing checks for runs
 * whose bar is alone on the terminal, and returns the event counts it parsed. The later tests
 * start the client themselves, because they mix other output with the bar or expect no bar. The
 * checks rest on two times: a first drawing no sooner than half a second, and at least 0.2 seconds
 * between new counts.
 */
#include "ClientProcess.h"
#include "ScratchDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <regex>
#include <thread>

using namespace brellis_test;

namespace
{

/// Events of some milliseconds each: thousands of hits, grouped into clusters.
const std::string SLOW_EVENTS("<algorithm type=\"CreateAdditionalCaloHits\"><NCaloHitsToMake>3000</NCaloHitsToMake>"
                              "<SetCurrentListToInputList>true</SetCurrentListToInputList></algorithm>"
                              "<algorithm type=\"CreateClusters\"><MaxClusterHitDistance>8</MaxClusterHitDistance>"
                              "<OutputListName>Clusters</OutputListName></algorithm>");

// A carriage return to column one, then the terminal sequence that erases to the end of the line.
// A drawing is this followed by the bar's text; a clearing is this alone.
const std::string ERASE_LINE("\r\033[K");

/// The lines that the progress bar drew, in order.
std::vector<std::string> GetDrawnLines(const std::string &terminalOutput)
{
    // A clearing with no bar text after it is not collected, so the result holds drawings only and
    // is empty if the bar never appeared.
    std::vector<std::string> lines;
    std::size_t position(0);

    while (std::string::npos != (position = terminalOutput.find(ERASE_LINE + "brellis-run: ", position)))
    {
        // Steps over the erase sequence but not the text, so the stored line starts with
        // "brellis-run: " and the next search cannot find the same drawing again.
        position += ERASE_LINE.size();
        // A drawing ends where the next control sequence or newline begins. If nothing follows,
        // end is npos and substr takes the rest of the output.
        const std::size_t end(terminalOutput.find_first_of("\r\n", position));
        lines.push_back(terminalOutput.substr(position, end - position));
    }

    return lines;
}

/// Runs brellis-run on a terminal until the bar has been drawn for a while, then stops it with SIGINT; checks how the
/// bar was drawn and cleared, and gives the events done of each drawing.
std::vector<unsigned int> RunUntilInterrupted(const std::vector<std::string> &arguments, const std::string &folder,
                                              const std::string &linePattern)
{
    // Taken before the client starts, so the measured time is no shorter than the run's own and
    // the limit on drawings below cannot come out too low.
    const auto start(std::chrono::steady_clock::now());
    ClientProcess client(arguments, folder, ClientProcess::STDERR_TERMINAL);

    // Nothing is drawn in the first half second.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // A time limit of zero looks at the output as it is now; 300 ms leaves a margin before the
    // half second at which drawing may begin.
    EXPECT_FALSE(client.WaitFor("brellis-run", std::chrono::seconds(0))) << client.GetTerminalOutput();
    EXPECT_TRUE(client.WaitFor("events")) << client.GetTerminalOutput();
    // One more second leaves room for several drawings at one per 0.2 seconds, which the lower
    // limit of two relies on.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    client.Signal(SIGINT);
    // 130 is 128 plus 2, the number of SIGINT, the usual exit code for an interrupted program.
    EXPECT_EQ(130, client.Wait()) << client.GetTerminalOutput();
    const double seconds(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());

    const std::string output(WithoutSummary(client.GetTerminalOutput()));
    const std::vector<std::string> lines(GetDrawnLines(output));
    EXPECT_GE(lines.size(), 2u) << output;
    // One drawing at half a second, then at most one per 0.2 seconds. After 1.75 seconds that is 1
    // + 1.25 / 0.2, cut down to 1 + 6, so 7 drawings.
    EXPECT_LE(lines.size(), 1 + static_cast<std::size_t>((seconds - 0.5) / 0.2)) << output;
    // The last bytes must be a clearing, so no bar stays behind. The min keeps the start of substr
    // inside an output shorter than the sequence.
    EXPECT_EQ(ERASE_LINE, output.substr(output.size() - std::min(output.size(), ERASE_LINE.size()))) << output;
    EXPECT_EQ("", client.GetStdout());

    std::vector<unsigned int> counts;

    for (const std::string &line : lines)
    {
        std::smatch match;
        EXPECT_TRUE(std::regex_match(line, match, std::regex(linePattern))) << line;

        // A failed match has size 0, so a line already reported as wrong is not parsed. The
        // pattern must therefore have one group, around the events done.
        if (match.size() > 1)
            counts.push_back(static_cast<unsigned int>(std::stoul(match[1])));
    }

    // Equal neighbours are allowed, since slow events may leave the count unchanged between two
    // drawings.
    for (std::size_t i = 1; i < counts.size(); ++i)
        EXPECT_LE(counts[i - 1], counts[i]);

    return counts;
}

} // namespace

TEST(ProgressBar, LongRunOnATerminalShowsEventsDoneOfTheTotalAndClearsTheLineAtTheEnd)
{
    const ScratchDirectory folder;
    WriteWholeFile(folder / "run.xml", "<kestova>" + SLOW_EVENTS + "</kestova>");
    const std::vector<unsigned int> counts(RunUntilInterrupted({"--config", "run.xml", "--events", "999999999"}, folder.GetPath(),
                                                               "brellis-run: \\[=*>? *\\] ([0-9]+)/999999999 events"));
    // Stops here on an empty result, because back() needs at least one element.
    ASSERT_FALSE(counts.empty());
    EXPECT_GT(counts.back(), 0u);
}

// Without --events and with a file as input there is no total, so the expected pattern has neither
// a bar nor a "/total" part.
TEST(ProgressBar, InputFileOfUnknownLengthShowsTheEventsDone)
{
    const ScratchDirectory folder;
    WriteWholeFile(folder / "empty.xml", "<kestova/>");
    WriteWholeFile(folder / "run.xml", "<kestova>" + SLOW_EVENTS + "</kestova>");
    {
        // A configuration without algorithms writes 100000 events quickly. Waiting for this run
        // matters: the next one reads the file and needs it complete.
        ClientProcess writing({"--config", "empty.xml", "--events", "100000", "--write-events", "input.bin"}, folder.GetPath());
        ASSERT_EQ(0, writing.Wait()) << writing.GetStderr();
    }

    RunUntilInterrupted({"--config", "run.xml", "--input", "input.bin"}, folder.GetPath(), "brellis-run: ([0-9]+) events");
}

TEST(ProgressBar, LinesOfOutputOnTheSameTerminalClearTheBarFirstAndBringItBackBelowThem)
{
    const ScratchDirectory folder;
    WriteWholeFile(folder / "run.xml",
                   "<kestova>" + SLOW_EVENTS +
                       "<algorithm type=\"DisplayLists\"><DisplayCurrentClusters>true</DisplayCurrentClusters>"
                       "</algorithm></kestova>");
    const auto start(std::chrono::steady_clock::now());
    ClientProcess client({"--config", "run.xml", "--events", "999999999"}, folder.GetPath(), ClientProcess::BOTH_TERMINAL);
    ASSERT_TRUE(client.WaitFor("events"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    client.Signal(SIGINT);
    EXPECT_EQ(130, client.Wait());

    const auto end(std::chrono::steady_clock::now());

    // What each line of the terminal shows in the end (what follows its last carriage return) is a whole line of
    // output or the bar alone: no line of output ran into the bar. The bar's count keeps to its rate although every
    // event prints, which clears the bar: below each line of output it is drawn again as it was.
    const std::string output(WithoutSummary(client.GetTerminalOutput()));
    const std::vector<std::string> drawnLines(GetDrawnLines(output));
    ASSERT_FALSE(drawnLines.empty()) << output;
    const double seconds(std::chrono::duration<double>(end - start).count());
    // Starts at one for the first drawing and grows only when the text changes, so redrawing the
    // same bar below a line of output is not counted. Counts 3, 3, 5 give 2.
    std::size_t nCounts(1);

    for (std::size_t i = 1; i < drawnLines.size(); ++i)
        nCounts += (drawnLines[i] != drawnLines[i - 1]) ? 1 : 0;

    EXPECT_LE(nCounts, 1 + static_cast<std::size_t>((seconds - 0.5) / 0.2)) << output;

    // From its first drawing on, the bar is back after every line of output, before anything else is written.
    const std::string barStart(ERASE_LINE + "brellis-run: [");
    std::size_t nLinesFollowedByTheBar(0);

    // Starts at the first drawing, since output printed before it has no bar to bring back. If
    // there was none, the search from npos finds nothing and the loop does not run. Lines with a
    // longer row of dashes can be visited more than once, so the tally is only compared with zero.
    for (std::size_t position = output.find(barStart); std::string::npos != (position = output.find("---", position));
         position += 3)
    {
        const std::size_t lineEnd(output.find('\n', position));
        // Without this stop, npos + 1 would wrap to 0 and the comparison below would look at the
        // start of the output.
        ASSERT_NE(std::string::npos, lineEnd) << output.substr(position);

        // A line that ends the whole output has nothing after it to compare.
        if (lineEnd + 1 == output.size())
            break;

        EXPECT_EQ(barStart, output.substr(lineEnd + 1, barStart.size())) << output.substr(position, 200);
        nLinesFollowedByTheBar += 1;
    }

    EXPECT_GT(nLinesFollowedByTheBar, 0u);
    std::size_t nOutputLines(0);

    for (std::size_t start = 0, end = 0; start < output.size(); start = end + 1)
    {
        // The min turns npos into the output's size, so a last line without a newline is looked at
        // too and the loop then ends.
        end = std::min(output.find('\n', start), output.size());
        std::string line(output.substr(start, end - start));

        // A terminal turns "\n" into "\r\n". That carriage return has to go first, or the search
        // for the last one would find it and leave nothing to show.
        if (!line.empty() && ('\r' == line.back()))
            line.pop_back();

        // Keeps what overwrote the rest of the line: a bar, a clearing and then "---" on one line
        // leave the erase code and "---", and the code is removed next.
        std::string shown(line.substr(line.find_last_of('\r') == std::string::npos ? 0 : line.find_last_of('\r') + 1));

        if (0 == shown.compare(0, 3, "\033[K"))
            shown.erase(0, 3);

        if (shown.empty())
            continue;

        const bool isOutputLine(0 == shown.compare(0, 3, "---"));
        EXPECT_TRUE(isOutputLine || std::regex_match(shown, std::regex("brellis-run: \\[=*>? *\\] [0-9]+/999999999 events")))
            << shown;
        nOutputLines += isOutputLine ? 1 : 0;
    }

    EXPECT_GT(nOutputLines, 0u);
}

TEST(ProgressBar, StandardOutputToAFileLeavesTheBarAlone)
{
    const ScratchDirectory folder;
    WriteWholeFile(folder / "run.xml",
                   "<kestova>" + SLOW_EVENTS +
                       "<algorithm type=\"DisplayLists\"><DisplayCurrentClusters>true</DisplayCurrentClusters>"
                       "</algorithm></kestova>");
    ClientProcess client({"--config", "run.xml", "--events", "999999999"}, folder.GetPath(), ClientProcess::STDERR_TERMINAL);
    ASSERT_TRUE(client.WaitFor("events"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    client.Signal(SIGINT);
    EXPECT_EQ(130, client.Wait());
    EXPECT_NE(std::string::npos, client.GetStdout().find("---"));

    // The bar is cleared only to be drawn anew, and once at the end.
    const std::string output(WithoutSummary(client.GetTerminalOutput()));
    std::size_t nClears(0);

    // Counts the erase sequences not followed by the 13 characters of "brellis-run: ". Exactly one
    // is expected, the clearing at the end: output that goes elsewhere must not make the bar clear
    // itself.
    for (std::size_t position = output.find(ERASE_LINE); std::string::npos != position;
         position = output.find(ERASE_LINE, position + 1))
        nClears += (0 == output.compare(position + ERASE_LINE.size(), 13, "brellis-run: ")) ? 0 : 1;

    EXPECT_EQ(1u, nClears) << output;
}

TEST(ProgressBar, ShortRunOrStandardErrorThatIsNoTerminalShowsNothing)
{
    const ScratchDirectory folder;
    WriteWholeFile(folder / "run.xml", "<kestova>" + SLOW_EVENTS + "</kestova>");

    // A single event is expected to end before the half second at which the bar would first be
    // drawn.
    ClientProcess shortRun({"--config", "run.xml", "--events", "1"}, folder.GetPath(), ClientProcess::STDERR_TERMINAL);
    EXPECT_EQ(0, shortRun.Wait());
    EXPECT_EQ("", WithoutSummary(shortRun.GetTerminalOutput()));

    ClientProcess longRun({"--config", "run.xml", "--events", "999999999"}, folder.GetPath());
    // Well past the time of a first drawing, so silence here comes from standard error being no
    // terminal and not from a short run.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    longRun.Signal(SIGINT);
    EXPECT_EQ(130, longRun.Wait());
    EXPECT_EQ("", WithoutSummary(longRun.GetStderr()));
}
