#pragma once

#include "RunOptions.h"

namespace brellis_run
{

/// --list: every registered algorithm, tool and plugin type on standard output, one line each with its kind, its name,
/// what it does and, for a --load library's, the library; the program's exit code.
int ListContent(const RunOptions &options);

/// --describe TYPE: the settings that the type reads on standard output, in the order it reads them, with the text each
/// takes and its default or that it is required; an unknown type is one line on standard error and EXIT_USAGE.
int DescribeContent(const RunOptions &options);

} // namespace brellis_run
