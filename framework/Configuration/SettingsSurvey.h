#pragma once

#include "Api/KestovaApi.h"

#include <string>
#include <vector>

namespace kestova
{

class ContentRegistry;
class KestovaImpl;
class RunConfigurationReader;

/// Finds out what a registered type's ReadSettings reads by running it under a SettingsAudit (KestovaApi::
/// DescribeSettings): on an empty element first, then, each time it stops at a required setting that is missing, again
/// with that setting given, until it succeeds or stops for another reason.
class SettingsSurvey
{
public:
    SettingsSurvey(KestovaImpl &kestovaImpl, const ContentRegistry &contentRegistry, RunConfigurationReader &reader);

    StatusCode Describe(const std::string &type, std::vector<SettingDescription> &settings, std::string &stopReason) const;

private:
    KestovaImpl &m_kestovaImpl;
    const ContentRegistry &m_contentRegistry;
    RunConfigurationReader &m_reader;
};

} // namespace kestova
