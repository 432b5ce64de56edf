#include "RunOutputFolder.h"

#include "OutputFiles/OutputFile.h"
#include "TextEscaper.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <sys/stat.h>

namespace kestova
{

const char *const RunOutputFolder::RECORD_FILE_NAME(".brellis-run-files");
const char *const RunOutputFolder::INDEX_FILE_NAME("index.html");

namespace
{

/// Whether the name is one that the monitoring library writes into its folder.
bool IsMonitoringFileName(const std::string &name)
{
    if ((name == RunOutputFolder::INDEX_FILE_NAME) || (name == "phoenix-events.json"))
        return true;

    const std::string prefix("event_"), suffix(".html");
    return (name.size() > prefix.size() + suffix.size()) && (name.compare(0, prefix.size(), prefix) == 0) &&
           (name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) &&
           (name.find_first_not_of("0123456789_", prefix.size()) == name.size() - suffix.size());
}

} // namespace

RunOutputFolder::~RunOutputFolder()
{
    this->EndRun();
}

bool RunOutputFolder::Start(const std::string &directory, std::string &error)
{
    if (m_isStarted)
        return true;

    m_isStarted = true;
    m_directory = directory.empty() ? "." : directory;
    this->RemovePreviousRunFiles();

    // A new record replaces the old one whole; the run's lines are then appended as its files are written.
    const std::string recordPath((std::filesystem::path(m_directory) / RECORD_FILE_NAME).string());

    if (!OutputFile::WriteAtomically(recordPath, "", error) || !(m_pRecordFile = std::fopen(recordPath.c_str(), "ab")))
    {
        if (error.empty())
            error = std::strerror(errno);

        error = "cannot start the record of the run's files " + recordPath + ": " + error;
        return false;
    }

    return true;
}

void RunOutputFolder::RemovePreviousRunFiles() const
{
    std::ifstream record(std::filesystem::path(m_directory) / RECORD_FILE_NAME);
    std::string line;

    while (std::getline(record, line))
    {
        std::istringstream fields(line);
        unsigned long long inode(0), size(0), seconds(0), nanoseconds(0);
        std::string name;

        if (!(fields >> inode >> size >> seconds >> nanoseconds) || !(fields.get() == ' ') || !std::getline(fields, name) ||
            !IsMonitoringFileName(name))
            continue;

        const std::string path((std::filesystem::path(m_directory) / name).string());
        struct stat status;

        if ((lstat(path.c_str(), &status) == 0) && S_ISREG(status.st_mode) && (status.st_ino == inode) &&
            (static_cast<unsigned long long>(status.st_size) == size) &&
            (static_cast<unsigned long long>(status.st_mtim.tv_sec) == seconds) &&
            (static_cast<unsigned long long>(status.st_mtim.tv_nsec) == nanoseconds))
        {
            std::remove(path.c_str());
        }
    }
}

void RunOutputFolder::Record(const std::string &name)
{
    struct stat status;

    if (!m_pRecordFile || (stat((std::filesystem::path(m_directory) / name).c_str(), &status) != 0))
        return;

    std::fprintf(m_pRecordFile, "%llu %llu %llu %llu %s\n", static_cast<unsigned long long>(status.st_ino),
                 static_cast<unsigned long long>(status.st_size), static_cast<unsigned long long>(status.st_mtim.tv_sec),
                 static_cast<unsigned long long>(status.st_mtim.tv_nsec), name.c_str());
    std::fflush(m_pRecordFile);
}

void RunOutputFolder::AddIndexEntry(IndexEntry &&entry, const std::string &phoenixFileName)
{
    m_indexEntries.push_back(std::move(entry));
    const std::size_t n(m_indexEntries.size());
    std::string error;

    if (((n & (n - 1)) == 0) && !this->WriteIndex(phoenixFileName, error))
        std::cerr << "KestovaMonitoringApi::ViewEvent: " << error << std::endl;
}

bool RunOutputFolder::WriteIndex(const std::string &phoenixFileName, std::string &error)
{
    if (m_indexEntries.empty())
        return true;

    std::string page(
        "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n"
        "<title>Event displays of the run</title>\n<style>body{font-family:sans-serif;margin:16px;color:#222}"
        "table{border-collapse:collapse}td,th{border:1px solid #ccc;padding:3px 8px;text-align:left;"
        "vertical-align:top}td:first-child{white-space:nowrap}</style>\n</head>\n<body>\n<h1>Event displays of the run</h1>\n<p>" +
        std::to_string(m_indexEntries.size()) + " event views. Every event is also in the Phoenix file <a href=\"" +
        TextEscaper::ForXml(phoenixFileName) + "\">" + TextEscaper::ForXml(phoenixFileName) +
        "</a>, for the Phoenix web event display (drop the file on its page; its event selector offers each event)."
        "</p>\n<table>\n<tr><th>event</th><th>page</th><th>lists</th></tr>\n");

    for (const IndexEntry &entry : m_indexEntries)
    {
        page += "<tr><td>" + TextEscaper::ForXml(entry.m_title) + "</td><td><a href=\"" + TextEscaper::ForXml(entry.m_pageName) +
                "\">" + TextEscaper::ForXml(entry.m_pageName) + "</a></td><td>" + TextEscaper::ForXml(entry.m_lists) +
                "</td></tr>\n";
    }

    page += "</table>\n</body>\n</html>\n";
    const std::string path((std::filesystem::path(m_directory) / INDEX_FILE_NAME).string());

    if (!OutputFile::WriteAtomically(path, page, error))
    {
        error = "cannot write the index \"" + path + "\": " + error;
        return false;
    }

    this->Record(INDEX_FILE_NAME);
    return true;
}

void RunOutputFolder::EndRun()
{
    if (m_pRecordFile)
        std::fclose(m_pRecordFile);

    m_pRecordFile = nullptr;
    m_isStarted = false;
    m_indexEntries.clear();
}

} // namespace kestova
