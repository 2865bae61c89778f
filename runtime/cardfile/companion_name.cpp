/*
 * Derives the companion table path from a cardfile path, cuts a companion path down to its
 * directory, and checks index file names read from a cardfile.
 */
#include "runtime/cardfile/companion_name.h"

#include "runtime/cardfile/handle_format.h"

namespace cardfile {

std::optional<std::string> companion_path(std::string_view cardfile_path)
{
    std::string path(cardfile_path);
    // The last dot anywhere counts, so "C:\A.B\F" becomes "C:\A.~CT".
    size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        path += ".~CT";
    else
        path = path.substr(0, dot) + ".~CT";
    // The added one leaves room for the terminating zero.
    if (path.size() + 1 > kCompanionPathSize)
        return std::nullopt;
    return path;
}

std::string_view index_directory(std::string_view companion)
{
    size_t cut = companion.find_last_of("\\/:");
    if (cut == std::string_view::npos)
        return {};
    // The separator stays in, so a file name can be appended directly.
    return companion.substr(0, cut + 1);
}

bool index_name_is_safe(std::string_view name)
{
    if (name.empty())
        return false;
    if (name.find_first_of("\\/:") != std::string_view::npos)
        return false;
    // Refuses ".." anywhere, even inside a name such as "A..B".
    return name.find("..") == std::string_view::npos;
}

} // namespace cardfile
