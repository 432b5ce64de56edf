#pragma once

#include "Kestova/Kestova.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace brellis_fuzz
{

/// What the fuzz targets share. Standard output and the C++ standard error stream are silenced, since the content's
/// failure report blocks and the monitoring's messages would drown libFuzzer's own output and slow every input down;
/// libFuzzer and the sanitizers write to file descriptor 2 and are still heard. The working folder of the process is a
/// scratch folder (on tmpfs where there is one), so that the files an input makes the framework write land there.
class FuzzingEnvironment
{
public:
    /// The environment of this process, set up on first use.
    static FuzzingEnvironment &Get();

    /// A path in the scratch folder.
    std::string GetPath(const std::string &fileName) const;

    /// Empties the scratch folder, so that no input sees what an earlier one wrote.
    void ClearScratchFolder() const;

    static void WriteFile(const std::string &path, const std::uint8_t *const pData, const std::size_t size);
    static std::string ReadFile(const std::string &path);

    /// Registers the example content as brellis-run does; a refusal is a broken property.
    static void RegisterContent(const kestova::Kestova &kestova);

    /// Adds the input of one event: plain and custom hits over several layers, two tracks, two MC particles.
    static void AddExampleInput(const kestova::Kestova &kestova);

    /// Reports a broken property on the real standard error and aborts, so that libFuzzer keeps the input.
    [[noreturn]] static void Fail(const std::string &message);

    FuzzingEnvironment(const FuzzingEnvironment &) = delete;
    FuzzingEnvironment &operator=(const FuzzingEnvironment &) = delete;

private:
    FuzzingEnvironment();
    ~FuzzingEnvironment();

    std::string m_baseFolder;
    std::string m_scratchFolder;
};

} // namespace brellis_fuzz
