/*
 * Prepares the process once for fuzzing and holds the helpers that the fuzz targets share. The
 * first call of Get redirects output, makes a folder of the process's own and moves the process
 * into it; a normal exit leaves that folder and deletes it. WriteFile and ReadFile take paths as
 * they are given, so callers build them with GetPath to stay inside the folder. Setup steps and
 * helpers that detect a failure end in Fail, which does not return, so code after such a check can
 * rely on its success.
 */
#include "FuzzingEnvironment.h"

#include "Api/KestovaApi.h"
#include "Brellis/ContentRegistration.h"
#include "ExampleObjects/ExampleCaloHit.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <streambuf>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace brellis_fuzz
{

using namespace kestova;

namespace
{

/// A stream buffer that takes everything and keeps nothing.
class NullBuffer : public std::streambuf
{
protected:
    // Returning c itself would report a failure when c is the end-of-file value; not_eof turns
    // that into another value, so the stream never goes bad.
    int overflow(const int c) override { return traits_type::not_eof(c); }
    // Claiming all n characters as written keeps the stream good; a smaller count would set its
    // bad bit.
    std::streamsize xsputn(const char *, const std::streamsize n) override { return n; }
};

// Derives a hit from its index alone, so every run gets the same input. Index 8 gives x = 9, y = 3
// (integer division, 8 / 5 = 1), z = 1, layer 1, ECAL and input energy 9.
void FillHitParameters(object_creation::CaloHitParameters &parameters, const unsigned int index)
{
    const float x(static_cast<float>(index % 5) * 3.f), y(static_cast<float>(index / 5) * 3.f), z(static_cast<float>(index % 7));
    parameters.m_positionVector = CartesianVector(x, y, z);
    parameters.m_expectedDirection = CartesianVector(0.f, 0.f, 1.f);
    parameters.m_cellNormalVector = CartesianVector(0.f, 0.f, 1.f);
    parameters.m_cellGeometry = RECTANGULAR;
    parameters.m_cellSize0 = 1.f;
    parameters.m_cellSize1 = 1.f;
    parameters.m_cellThickness = 1.f;
    parameters.m_nCellRadiationLengths = 1.f;
    parameters.m_nCellInteractionLengths = 1.f;
    parameters.m_time = 0.f;
    parameters.m_inputEnergy = 1.f + static_cast<float>(index);
    parameters.m_mipEquivalentEnergy = 1.f;
    parameters.m_electromagneticEnergy = 0.5f * static_cast<float>(index);
    parameters.m_hadronicEnergy = 1.f + 0.25f * static_cast<float>(index);
    parameters.m_isDigital = false;
    parameters.m_hitType = (0 == index % 2) ? ECAL : HCAL;
    parameters.m_hitRegion = BARREL;
    parameters.m_layer = index % 7;
    parameters.m_isInOuterSamplingLayer = false;
    parameters.m_pParentAddress = static_cast<const void *>(nullptr);
}

} // namespace

FuzzingEnvironment &FuzzingEnvironment::Get()
{
    static FuzzingEnvironment environment;
    return environment;
}

FuzzingEnvironment::FuzzingEnvironment()
{
    // The streams keep only a pointer to the buffer, so it must outlive this constructor; hence
    // static.
    static NullBuffer nullBuffer;
    std::cout.rdbuf(&nullBuffer);
    std::cerr.rdbuf(&nullBuffer);
    std::clog.rdbuf(&nullBuffer);

    const int nullFd(open("/dev/null", O_WRONLY));

    if (nullFd >= 0)
    {
        // Text still held by stdio goes to the old output first; after dup2 it would be lost in
        // /dev/null. The duplicate stays open when nullFd is closed.
        std::fflush(stdout);
        dup2(nullFd, STDOUT_FILENO);
        close(nullFd);
    }

    const char *const pTmpDir(std::getenv("TMPDIR"));
    const std::string parent(std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : (pTmpDir ? pTmpDir : "/tmp"));
    std::string pattern(parent + "/brellis-fuzz-XXXXXX");

    // mkdtemp replaces the six X in place, so it needs a writable buffer, and pattern then holds
    // the real name. The unique name keeps fuzzing processes that run side by side apart.
    if (!mkdtemp(&pattern[0]))
        Fail("cannot make a scratch folder in " + parent);

    // The scratch folder sits one level down, so that an input naming ".." still writes inside the base folder.
    m_baseFolder = pattern;
    m_scratchFolder = m_baseFolder + "/run";
    std::filesystem::create_directory(m_scratchFolder);

    if (0 != chdir(m_scratchFolder.c_str()))
        Fail("cannot enter the scratch folder " + m_scratchFolder);
}

FuzzingEnvironment::~FuzzingEnvironment()
{
    // With an error code these calls report a failure instead of throwing, since an exception
    // leaving a destructor would terminate the process.
    std::error_code errorCode;
    std::filesystem::current_path("/", errorCode);
    std::filesystem::remove_all(m_baseFolder, errorCode);
}

std::string FuzzingEnvironment::GetPath(const std::string &fileName) const
{
    return m_scratchFolder + "/" + fileName;
}

void FuzzingEnvironment::ClearScratchFolder() const
{
    std::error_code errorCode;

    // Removes the entries but not the folder itself, which is still the working folder of the
    // process.
    for (const auto &entry : std::filesystem::directory_iterator(m_scratchFolder, errorCode))
        std::filesystem::remove_all(entry.path(), errorCode);
}

void FuzzingEnvironment::WriteFile(const std::string &path, const std::uint8_t *const pData, const std::size_t size)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(pData), static_cast<std::streamsize>(size));

    // A failed open or write leaves the stream in a failed state, so this one check covers both.
    // The flush brings out errors in bytes still buffered, which the destructor would swallow.
    if (!file.flush())
        Fail("cannot write " + path);
}

std::string FuzzingEnvironment::ReadFile(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    // Stream buffer iterators skip no white space, so the bytes come back unchanged. A file that
    // cannot be opened reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void FuzzingEnvironment::RegisterContent(const Kestova &kestova)
{
    if (STATUS_CODE_SUCCESS != BrellisRegisterContent(kestova))
        Fail("the example content cannot be registered");
}

void FuzzingEnvironment::AddExampleInput(const Kestova &kestova)
{
    const ExampleCaloHitFactory exampleCaloHitFactory;

    for (unsigned int index = 0; index < 24; ++index)
    {
        ExampleCaloHitParameters parameters;
        FillHitParameters(parameters, index);
        parameters.m_additionalProperty = "property" + std::to_string(index);
        // Indices 0, 3, ... 21 go through the example factory, which makes 8 custom hits among the
        // 24.
        const StatusCode statusCode((0 == index % 3) ? KestovaApi::CreateCaloHit(kestova, parameters, exampleCaloHitFactory)
                                                     : KestovaApi::CreateCaloHit(kestova, parameters));

        if (STATUS_CODE_SUCCESS != statusCode)
            Fail("the example input hit " + std::to_string(index) + " was refused: " + StatusCodeToString(statusCode));
    }

    for (const int particleId : {211, -13})
    {
        object_creation::TrackParameters track;
        track.m_d0 = 0.1f;
        track.m_z0 = -0.2f;
        track.m_particleId = particleId;
        track.m_charge = (particleId > 0) ? 1 : -1;
        track.m_mass = 0.14f;
        track.m_momentumAtDca = CartesianVector(1.f, 2.f, 3.f);
        track.m_positionAtStart = CartesianVector(0.f, 0.f, 0.f);
        track.m_positionAtEnd = CartesianVector(10.f, 20.f, 30.f);
        track.m_pParentAddress = static_cast<const void *>(nullptr);

        object_creation::MCParticleParameters mcParticle;
        mcParticle.m_energy = 10.f;
        mcParticle.m_momentum = CartesianVector(0.f, 1.f, 10.f);
        mcParticle.m_vertex = CartesianVector(0.f, 0.f, 0.f);
        mcParticle.m_endpoint = CartesianVector(0.f, 10.f, 100.f);
        mcParticle.m_particleId = particleId;
        mcParticle.m_pParentAddress = static_cast<const void *>(nullptr);

        // A refused track skips the MC particle, and either refusal ends in the same failure.
        if ((STATUS_CODE_SUCCESS != KestovaApi::CreateTrack(kestova, track)) ||
            (STATUS_CODE_SUCCESS != KestovaApi::CreateMCParticle(kestova, mcParticle)))
            Fail("the example input track or MC particle was refused");
    }
}

void FuzzingEnvironment::Fail(const std::string &message)
{
    // Uses stdio because the constructor silences std::cerr but leaves descriptor 2 alone. The
    // message is an argument, not the format, so a percent sign in it prints as it is.
    std::fprintf(stderr, "==brellis-fuzz== broken property: %s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

} // namespace brellis_fuzz
