/*
 * Cuts argv into words that remember whether they followed an "=", and reads digit strings as
 * counts.
 */
#include "CommandLine.h"

namespace brellis_run
{

std::vector<CommandLineWord> SplitCommandLine(int argc, const char *const argv[])
{
    std::vector<CommandLineWord> words;

    for (int index = 1; index < argc; ++index)
    {
        const std::string word(argv[index]);
        // Only a word starting with "--" is split, at its first "=": "--a=b=c" gives "--a" and
        // "b=c".
        const std::string::size_type equalsPosition((0 == word.rfind("--", 0)) ? word.find('=') : std::string::npos);
        words.push_back(CommandLineWord{word.substr(0, equalsPosition), false});

        if (std::string::npos != equalsPosition)
            words.push_back(CommandLineWord{word.substr(equalsPosition + 1), true});
    }

    return words;
}

bool ParseCount(const std::string &text, unsigned int &count)
{
    // Nine digits reach at most 999999999, which fits a 32-bit unsigned int; a refusal leaves
    // count untouched.
    if (text.empty() || (text.find_first_not_of("0123456789") != std::string::npos) || (text.size() > 9))
        return false;

    count = static_cast<unsigned int>(std::stoul(text));
    return true;
}

} // namespace brellis_run
