#include "Configuration/NearestName.h"

#include <algorithm>
#include <cctype>

namespace kestova
{

namespace
{

/// The optimal-string-alignment distance, case aside, or limit + 1 as soon as it is known to exceed the limit.
std::size_t EditDistance(const std::string &a, const std::string &b, const std::size_t limit)
{
    const std::size_t lengthDifference((a.size() > b.size()) ? a.size() - b.size() : b.size() - a.size());

    if (lengthDifference > limit)
        return limit + 1;

    const auto same([](const char x, const char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });

    // Three rows: the one before last, the last and the current one.
    std::vector<std::size_t> previous(b.size() + 1), last(b.size() + 1), current(b.size() + 1);

    for (std::size_t j = 0; j <= b.size(); ++j)
        last[j] = j;

    for (std::size_t i = 1; i <= a.size(); ++i)
    {
        current[0] = i;
        std::size_t rowMinimum(current[0]);

        for (std::size_t j = 1; j <= b.size(); ++j)
        {
            const std::size_t cost(same(a[i - 1], b[j - 1]) ? 0 : 1);
            current[j] = std::min({last[j] + 1, current[j - 1] + 1, last[j - 1] + cost});

            if ((i > 1) && (j > 1) && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1]))
                current[j] = std::min(current[j], previous[j - 2] + 1);

            rowMinimum = std::min(rowMinimum, current[j]);
        }

        if (rowMinimum > limit)
            return limit + 1;

        std::swap(previous, last);
        std::swap(last, current);
    }

    return last[b.size()];
}

/// The candidate nearest to the name by edit distance, within the limit for the name's length; never the name asked
/// about itself, which the name searched for may stand for.
std::string FindNearestByDistance(const std::string &name, const std::vector<std::string> &candidates,
                                  const std::string &nameAsked)
{
    const std::size_t limit(std::clamp<std::size_t>(name.size() / 4, 1, 3));
    std::size_t bestDistance(limit + 1);
    std::string nearest;

    for (const std::string &candidate : candidates)
    {
        if (candidate == nameAsked)
            continue;

        const std::size_t distance(EditDistance(name, candidate, limit));

        // A candidate that changes every letter of the name is no misspelling of it ("S" for "H").
        if ((distance < bestDistance) && (distance < name.size()))
        {
            bestDistance = distance;
            nearest = candidate;
        }
    }

    return nearest;
}

} // namespace

std::string FindNearestName(const std::string &name, const std::vector<std::string> &candidates)
{
    const std::string nearest(FindNearestByDistance(name, candidates, name));

    if (!nearest.empty())
        return nearest;

    // Types are registered under their class names without the suffix of their kind, which a name copied from the
    // class still has ("CreateClustersAlgorithm" for "CreateClusters").
    for (const std::string suffix : {"Algorithm", "Tool", "Plugin"})
    {
        if ((name.size() > suffix.size()) && (0 == name.compare(name.size() - suffix.size(), suffix.size(), suffix)))
            return FindNearestByDistance(name.substr(0, name.size() - suffix.size()), candidates, name);
    }

    return std::string();
}

std::string DidYouMean(const std::string &name, const std::vector<std::string> &candidates, const std::string &quote,
                       const std::string &endQuote)
{
    const std::string nearest(FindNearestName(name, candidates));
    return nearest.empty() ? std::string() : " (did you mean " + quote + nearest + endQuote + "?)";
}

} // namespace kestova
