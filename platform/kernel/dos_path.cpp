/*
 * Turns DOS path text into host file paths and back. parse_dos_path picks the drive and folds the
 * text into absolute components, starting from that drive's current directory when the path is
 * relative. resolve_dos_path then walks those components down from the drive's host root, looking
 * each one up with find_in_directory: first the exact name, then a case-insensitive match, then a
 * short alias. full_dos_path prints a resolved path as a drive letter followed by backslashed host
 * names. dos_path_of_host goes the other way, picking the mapped drive whose root is the longest
 * prefix of a host path.
 */
#include "platform/kernel/dos_path.h"

#include "platform/ascii.h"
#include "platform/kernel/dos_short_names.h"
#include "platform/kernel/drives.h"
#include "platform/kernel/file_system.h"

#include <algorithm>

namespace kernel {

namespace {

// Both slash kinds separate components, so "data/GAMES.USA" and "data\games.usa" parse alike.
bool is_separator(char c) { return c == '\\' || c == '/'; }

// The host name in a directory that a DOS component names, or empty when none does.
std::string find_in_directory(const std::string& directory, const std::string& component)
{
    auto& fs = file_system();
    // The exact host name is tried before any listing, so with both a.txt and A.TXT present,
    // "A.TXT" finds A.TXT.
    if (fs.stat(join_host_path(directory, { component })).ok())
        return component;
    auto listing = fs.list_directory(directory);
    if (!listing.ok())
        return {};
    auto names = listing.value;
    // Sorting makes the case-insensitive choice the first match in byte order: of A.TXT and a.txt,
    // "a.TXT" finds A.TXT because 'A' sorts before 'a'.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        if (ascii::equal_ignoring_case(name, component))
            return name;
    }
    // Fitting names have already failed the case-insensitive test above, so only entries whose
    // alias differs from the host name are compared.
    for (const auto& entry : short_names_of(std::move(names))) {
        if (entry.short_name != entry.host_name && ascii::equal_ignoring_case(entry.short_name, component))
            return entry.host_name;
    }
    return {};
}

} // namespace

std::string join_host_path(const std::string& root, const std::vector<std::string>& components)
{
    std::string out = root;
    for (const auto& part : components) {
        // A slash is added only when the text does not already end in one, so the root "/" joined
        // with "tmp" gives "/tmp" rather than "//tmp".
        if (out.empty() || out.back() != '/')
            out += '/';
        out += part;
    }
    return out;
}

DosResult<DosPath> parse_dos_path(const char* path)
{
    if (!path || !*path)
        return dos_fail(DosError::PathNotFound);
    std::string_view text = path;
    DosPath out;
    // Only a ':' as the second character marks a drive, so in "C:..\TOP.TXT" the ".." still counts
    // from C:'s current directory.
    if (text.size() >= 2 && text[1] == ':') {
        out.drive = drive_of_letter(text[0]);
        if (out.drive < 0)
            return dos_fail(DosError::PathNotFound);
        text.remove_prefix(2);
    } else {
        out.drive = current_drive();
    }
    // A drive with no host root is unmapped, whether it was named or is the current one.
    if (drive_root(out.drive).empty())
        return dos_fail(DosError::PathNotFound);
    // Anything not starting with a separator, including a bare "D:", is relative and starts from
    // that drive's own current directory.
    if (text.empty() || !is_separator(text.front()))
        out.components = current_directory_components(out.drive);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = at;
        while (end < text.size() && !is_separator(text[end]))
            ++end;
        std::string part(text.substr(at, end - at));
        // ".." on an empty list is ignored, which keeps "\..\..\..\top.txt" at the root; empty
        // parts from doubled separators are dropped, as is ".".
        if (part == "..") {
            if (!out.components.empty())
                out.components.pop_back();
        } else if (!part.empty() && part != ".") {
            out.components.push_back(std::move(part));
        }
        // This skips the separator; after the last part it runs past the end, which ends the loop.
        at = end + 1;
    }
    return out;
}

DosResult<ResolvedPath> resolve_dos_path(const DosPath& path)
{
    ResolvedPath out;
    out.drive = path.drive;
    out.host_path = drive_root(path.drive);
    if (out.host_path.empty())
        return dos_fail(DosError::PathNotFound);
    // The root itself always exists; the flag is cleared only when the last component is missing.
    out.exists = true;
    for (size_t i = 0; i < path.components.size(); ++i) {
        bool last = i + 1 == path.components.size();
        std::string found = find_in_directory(out.host_path, path.components[i]);
        // A missing directory on the way fails. A missing last component keeps its name as given,
        // so C:\tmp\Data\New.Crd resolves to .../tmp/data/New.Crd with exists false.
        if (found.empty()) {
            if (!last)
                return dos_fail(DosError::PathNotFound);
            out.exists = false;
            found = path.components[i];
        } else if (!last) {
            // A component followed by others must be a directory, so "C:\plain.txt\x" fails here.
            // The last component is not checked.
            auto st = file_system().stat(join_host_path(out.host_path, { found }));
            if (!st.ok() || !st.value.is_directory)
                return dos_fail(DosError::PathNotFound);
        }
        out.components.push_back(found);
        out.host_path = join_host_path(out.host_path, { found });
    }
    return out;
}

DosResult<ResolvedPath> resolve_dos_path(const char* path)
{
    auto parsed = parse_dos_path(path);
    if (!parsed)
        return parsed.error();
    return resolve_dos_path(parsed.value());
}

DosResult<ResolvedPath> resolve_existing_dos_path(const char* path, DosError missing)
{
    auto resolved = resolve_dos_path(path);
    if (!resolved)
        return resolved.error();
    // Errors from parsing or lookup pass through unchanged; only a missing last component becomes
    // the caller's error.
    if (!resolved->exists)
        return dos_fail(missing);
    return resolved;
}

std::string full_dos_path(const ResolvedPath& path)
{
    std::string out;
    // Drive 0 prints as A, so drive 2 prints as C.
    out += static_cast<char>('A' + path.drive);
    out += ":";
    for (const auto& part : path.components)
        out += "\\" + part;
    // The root has no components and prints as "C:\".
    if (path.components.empty())
        out += "\\";
    return out;
}

DosResult<std::string> full_dos_path(const char* path)
{
    auto resolved = resolve_dos_path(path);
    if (!resolved)
        return resolved.error();
    return full_dos_path(resolved.value());
}

DosResult<std::string> dos_path_of_host(const std::string& host_path)
{
    int best = -1;
    size_t best_depth = 0;
    std::vector<std::string> best_rest;
    for (int drive = 0; drive < kDriveCount; ++drive) {
        std::string root = drive_root(drive);
        if (root.empty())
            continue;
        // The root "/" already ends in a slash. Other roots get one, so a root of /base/dir does
        // not match /base/dirty.
        std::string prefix = root == "/" ? std::string("/") : root + "/";
        if (host_path != root && host_path.compare(0, prefix.size(), prefix) != 0)
            continue;
        // Only a strictly longer root replaces the best so far, so of two drives with the same
        // root the lower one is kept. With C: at /x and D: at /x/d, the host path /x/d/Bets/x.crd
        // becomes D:\Bets\x.crd.
        if (best >= 0 && root.size() + 1 <= best_depth)
            continue;
        best = drive;
        best_depth = root.size() + 1;
        best_rest.clear();
        std::string rest = host_path.size() > prefix.size() ? host_path.substr(prefix.size()) : std::string();
        size_t at = 0;
        // Empty pieces from doubled or trailing slashes are skipped.
        while (at < rest.size()) {
            size_t slash = rest.find('/', at);
            if (slash == std::string::npos)
                slash = rest.size();
            if (slash > at)
                best_rest.push_back(rest.substr(at, slash - at));
            at = slash + 1;
        }
    }
    if (best < 0)
        return dos_fail(DosError::PathNotFound);
    ResolvedPath path;
    path.drive = best;
    path.components = std::move(best_rest);
    return full_dos_path(path);
}

} // namespace kernel
