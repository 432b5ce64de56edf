/*
 * Prints the registered content as an aligned table, or the settings of one type. Both entry
 * points build a throwaway framework instance, register the example content and the --load
 * libraries in it, and query it through KestovaApi; no event is processed. Texts are collected
 * first and printed second, because column widths depend on the longest entry. Stream buffers are
 * swapped out around framework calls whose own output would clutter the result, and must be put
 * back before the local stream they point to is destroyed.
 */
#include "ContentCatalogue.h"

#include "ContentLibrary.h"

#include "Api/KestovaApi.h"
#include "Helpers/XmlHelper.h"
#include "KestovaMonitoring/KestovaMonitoringApi.h"

#include <algorithm>
#include <iomanip>
#include <iostream>
#include <sstream>

namespace brellis_run
{

using namespace kestova;

namespace
{

/// A framework instance with everything registered, ended quietly when it goes.
class RegisteredInstance
{
public:
    // Runs on every return path, including a failed registration. The body finishes before
    // m_kestova is destroyed, so EndRun and Release still get a live instance.
    ~RegisteredInstance()
    {
        std::ostringstream discarded;
        std::streambuf *const pCerrBuffer(std::cerr.rdbuf(discarded.rdbuf()));
        (void)KestovaApi::EndRun(m_kestova);
        // Without this, std::cerr would keep a pointer into the local stream after it is gone.
        std::cerr.rdbuf(pCerrBuffer);
        KestovaMonitoringApi::Release(m_kestova);
    }

    const Kestova &GetKestova() const { return m_kestova; }

private:
    Kestova m_kestova;
};

// Gives 0 for an empty list, so a table without rows needs no special case.
std::size_t WidestOf(const std::vector<std::string> &texts)
{
    std::size_t width(0);

    for (const std::string &text : texts)
        width = std::max(width, text.size());

    return width;
}

} // namespace

int ListContent(const RunOptions &options)
{
    RegisteredInstance instance;
    std::vector<std::size_t> nRegisteredAfter;
    std::string errorMessage;

    // On success nRegisteredAfter holds one running total for the example content, then one per
    // library.
    if (!RegisterAllContent(instance.GetKestova(), options.m_contentLibraries, errorMessage, &nRegisteredAfter))
    {
        std::cerr << "brellis-run: " << errorMessage << std::endl;
        return EXIT_CONFIGURATION;
    }

    const std::vector<RegisteredContent> catalogue(KestovaApi::GetRegisteredContent(instance.GetKestova()));
    std::vector<std::string> kinds, names;

    for (const RegisteredContent &content : catalogue)
    {
        kinds.push_back(content.m_kind);
        names.push_back(content.m_name);
    }

    const std::size_t kindWidth(WidestOf(kinds)), nameWidth(WidestOf(names));
    std::size_t iLibrary(0);

    for (std::size_t iContent = 0; iContent < catalogue.size(); ++iContent)
    {
        // Finds the source of this entry, relying on the catalogue being in registration order.
        // With totals {20, 20, 23}, entries 0 to 19 keep iLibrary 0, the example content, and
        // entry 20 moves it to 2, the second --load library; a loop is needed to pass the first,
        // which registered nothing. The last total is the catalogue's size, so iLibrary never runs
        // past the libraries.
        while ((iLibrary < nRegisteredAfter.size()) && (iContent >= nRegisteredAfter[iLibrary]))
            ++iLibrary;

        const RegisteredContent &content(catalogue[iContent]);
        // std::left persists, but std::setw holds for one output only and is repeated for each
        // column.
        std::cout << std::left << std::setw(static_cast<int>(kindWidth)) << content.m_kind << "  "
                  << std::setw(static_cast<int>(nameWidth)) << content.m_name << "  "
                  << (content.m_description.empty() ? "(no description given at registration)" : content.m_description)
                  << ((iLibrary > 0) ? "  [--load " + options.m_contentLibraries[iLibrary - 1] + "]" : std::string()) << "\n";
    }

    std::cout << std::flush;
    return EXIT_OK;
}

int DescribeContent(const RunOptions &options)
{
    RegisteredInstance instance;
    std::string errorMessage;

    if (!RegisterAllContent(instance.GetKestova(), options.m_contentLibraries, errorMessage))
    {
        std::cerr << "brellis-run: " << errorMessage << std::endl;
        return EXIT_CONFIGURATION;
    }

    std::vector<SettingDescription> settings;
    std::string stopReason;
    StatusCode statusCode(STATUS_CODE_SUCCESS);
    {
        // A required setting that is missing prints the reader's report block; here that is how it is found.
        std::ostringstream discarded;
        std::streambuf *const pCoutBuffer(std::cout.rdbuf(discarded.rdbuf()));
        statusCode = KestovaApi::DescribeSettings(instance.GetKestova(), options.m_describeType, settings, stopReason);
        std::cout.rdbuf(pCoutBuffer);
    }

    if (STATUS_CODE_SUCCESS != statusCode)
    {
        std::cerr << "brellis-run: --describe: " << KestovaApi::GetLastErrorMessage(instance.GetKestova()) << std::endl;
        return EXIT_USAGE;
    }

    // The settings query does not return the type's kind and description, so they are looked up
    // here by name.
    for (const RegisteredContent &content : KestovaApi::GetRegisteredContent(instance.GetKestova()))
    {
        if (content.m_name == options.m_describeType)
        {
            std::cout << content.m_name << " (" << content.m_kind << ")"
                      << (content.m_description.empty() ? std::string() : ": " + content.m_description) << "\n";
            break;
        }
    }

    std::vector<std::string> names, kinds;

    for (const SettingDescription &setting : settings)
    {
        // The brackets are added before measuring, so that the width includes them.
        names.push_back("<" + setting.m_name + ">");
        kinds.push_back(setting.m_kind);
    }

    const std::size_t nameWidth(WidestOf(names)), kindWidth(WidestOf(kinds));

    for (std::size_t iSetting = 0; iSetting < settings.size(); ++iSetting)
    {
        const SettingDescription &setting(settings[iSetting]);
        // Text defaults are quoted, so an empty one shows as "" while an empty default of another
        // kind shows as none.
        const bool isText(DescribeReadableText<std::string>() == setting.m_kind);
        std::cout << "  " << std::left << std::setw(static_cast<int>(nameWidth)) << names[iSetting] << "  "
                  << std::setw(static_cast<int>(kindWidth)) << setting.m_kind << "  "
                  << (setting.m_isRequired   ? std::string("required")
                      : setting.m_hasDefault ? "default " + (isText                     ? "\"" + setting.m_default + "\""
                                                             : setting.m_default.empty() ? std::string("none")
                                                                                         : setting.m_default)
                                             : std::string("optional"))
                  << "\n";
    }

    if (settings.empty())
        std::cout << "  reads no settings\n";

    // A successful status can still come with a stop reason; the settings above are then only
    // those read before the stop.
    if (!stopReason.empty())
        std::cout << "  (" << stopReason << "; settings it reads after that are not shown)\n";

    std::cout << std::flush;
    return EXIT_OK;
}

} // namespace brellis_run
