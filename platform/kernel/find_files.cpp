/*
 * Collects every match of a DOS search when the search starts. dos_find_first splits the pattern
 * into a directory and a name, resolves and lists the directory, and adds "." and ".." when they
 * are wanted. It then keeps each listed entry whose short name matches, or, for a pattern without
 * wildcards, whose host name equals it ignoring case, provided its attributes pass the mask. The
 * results go into FileSearch::m_found in that order, and dos_find_next hands them out by advancing
 * m_next.
 */
#include "platform/kernel/find_files.h"

#include "platform/ascii.h"
#include "platform/kernel/dos_attributes.h"
#include "platform/kernel/dos_path.h"
#include "platform/kernel/dos_short_names.h"
#include "platform/kernel/file_system.h"

#include <cstring>

namespace kernel {

namespace {

bool has_wildcards(const std::string& pattern) { return pattern.find_first_of("*?") != std::string::npos; }

// The mask must allow each hidden, system or directory bit an entry carries, while read-only and
// archive never exclude it; a hidden directory (0x12) under mask 0x10 leaves 0x02, so it is
// skipped.
bool wanted(uint8_t attributes, uint8_t mask)
{
    uint8_t only_when_asked = kDosHidden | kDosSystem | kDosDirectory;
    return (attributes & only_when_asked & ~mask) == 0;
}

FoundFile found_file(
    const std::string& short_name, const std::string& host_name, uint8_t attributes, const HostStat& status)
{
    FoundFile out;
    out.attributes = attributes;
    out.when = dos_date_time_of(status.modified);
    // Sizes beyond 32 bits are clamped to UINT32_MAX instead of being truncated.
    out.size = status.size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(status.size);
    // At most 12 bytes are copied, so byte 12 of the zero-initialized name always stays a
    // terminator.
    std::strncpy(out.name, short_name.c_str(), sizeof out.name - 1);
    out.host_name = host_name;
    return out;
}

} // namespace

DosResult<FoundFile> dos_find_first(const char* pattern, uint8_t attribute_mask, FileSearch& search)
{
    // Resets the caller's state, so a reused FileSearch starts empty at index 0.
    search = FileSearch {};
    std::string text = pattern ? pattern : "";
    // With no separator, a drive prefix alone marks the split: "C:*.dat" gives directory "C:" and
    // name "*.dat".
    size_t cut = text.find_last_of("\\/");
    if (cut == std::string::npos && text.size() >= 2 && text[1] == ':')
        cut = 1;
    // The directory keeps its trailing separator ("C:\games\" for "C:\games\*.*"); a pattern with
    // neither separator nor drive searches ".".
    std::string directory = cut == std::string::npos ? std::string(".") : text.substr(0, cut + 1);
    std::string name_pattern = cut == std::string::npos ? text : text.substr(cut + 1);
    // A bare drive becomes "C:.", so the drive's current directory is searched.
    if (directory.size() == 2 && directory[1] == ':')
        directory += ".";

    auto resolved = resolve_dos_path(directory.c_str());
    if (!resolved)
        return resolved.error();
    auto& fs = file_system();
    auto listing = fs.list_directory(resolved->host_path);
    // A missing or unlistable directory is PathNotFound, and this is tested before an empty name
    // gives NoMoreFiles.
    if (!resolved->exists || !listing.ok())
        return dos_fail(DosError::PathNotFound);
    if (name_pattern.empty())
        return dos_fail(DosError::NoMoreFiles);

    // Dot entries are added only for a directory with components, never at a drive's root; ".." is
    // stat'ed through the parent path, so its date is the parent's.
    if ((attribute_mask & kDosDirectory) && !resolved->components.empty()) {
        for (const char* dot : { ".", ".." }) {
            if (!matches_dos_pattern(name_pattern, dot))
                continue;
            std::string path = dot[1] ? join_host_path(resolved->host_path, { ".." }) : resolved->host_path;
            auto status = fs.stat(path);
            if (status.ok())
                search.m_found.push_back(found_file(dot, dot, kDosDirectory, status.value));
        }
    }
    bool literal = !has_wildcards(name_pattern);
    for (const auto& entry : short_names_of(std::move(listing.value))) {
        if (!matches_dos_pattern(name_pattern, entry.short_name)
            && !(literal && ascii::equal_ignoring_case(name_pattern, entry.host_name)))
            continue;
        std::string path = join_host_path(resolved->host_path, { entry.host_name });
        auto status = fs.stat(path);
        if (!status.ok())
            continue; // a link to nothing is no file to DOS
        uint8_t attributes = dos_attributes_of(path, entry.host_name, status.value);
        if (wanted(attributes, attribute_mask))
            search.m_found.push_back(found_file(entry.short_name, entry.host_name, attributes, status.value));
    }
    // Returns the first collected entry, or NoMoreFiles when none was kept.
    return dos_find_next(search);
}

DosResult<FoundFile> dos_find_next(FileSearch& search)
{
    if (!search.active())
        return dos_fail(DosError::NoMoreFiles);
    // Post-increment hands out the current entry and moves on, so once the last is given, active()
    // turns false.
    return search.m_found[search.m_next++];
}

} // namespace kernel
