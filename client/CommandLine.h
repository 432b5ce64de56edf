#pragma once

#include <string>
#include <vector>

namespace brellis_run
{

/// One word of a command line; an option's value given after "=" ("--events=10") is a word of its own, marked so
/// that an option taking no value can refuse it.
struct CommandLineWord
{
    std::string m_text;
    bool m_isInlineValue = false;
};

/// The words after the program's name, "--option=value" split into the option and its value.
std::vector<CommandLineWord> SplitCommandLine(int argc, const char *const argv[]);

/// A whole number of at most nine digits, no sign; false for anything else.
bool ParseCount(const std::string &text, unsigned int &count);

} // namespace brellis_run
