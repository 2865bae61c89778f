// DELETE_DIRECTORY_TREE: empties a directory depth first and removes it. Symbolic links inside the tree
// are removed as the entries they are; the routine never enters one, so nothing outside the tree is
// touched.
#include "platform/kernel/dos_attributes.h"
#include "platform/kernel/dos_directories.h"
#include "platform/kernel/dos_path.h"
#include "platform/kernel/drives.h"
#include "platform/kernel/find_files.h"
#include "routines/ext/extlib.h"
#include "routines/std/drive_map.h"
#include "routines/std/library_frame.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

constexpr int kDeepestTree = 64; // a tree deeper than a DOS path can name is not emptied further

bool is_link(const std::string& dos_path)
{
    auto resolved = kernel::resolve_existing_dos_path(dos_path.c_str(), kernel::DosError::PathNotFound);
    struct stat st { };
    return resolved && ::lstat(resolved->host_path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Removes a link to a directory: the link itself, never what it points to.
bool remove_link(const std::string& dos_path)
{
    auto resolved = kernel::resolve_existing_dos_path(dos_path.c_str(), kernel::DosError::PathNotFound);
    return resolved && ::unlink(resolved->host_path.c_str()) == 0;
}

// Deletes the plain files of a directory, stopping at the first that cannot be deleted.
void delete_files(const std::string& directory)
{
    kernel::FileSearch search;
    for (auto found = kernel::dos_find_first((directory + "\\*.*").c_str(), 0, search); found;
         found = kernel::dos_find_next(search)) {
        if (!kernel::dos_delete_file((directory + "\\" + found->name).c_str()))
            return;
    }
}

// The first subdirectory of a directory that the tree deletion handles (attributes exactly a
// directory's, a name not beginning with a dot), or an empty name.
std::string first_subdirectory(const std::string& directory)
{
    kernel::FileSearch search;
    for (auto found = kernel::dos_find_first((directory + "\\*.*").c_str(), kernel::kDosDirectory, search); found;
         found = kernel::dos_find_next(search)) {
        if (found->attributes == kernel::kDosDirectory && found->name[0] != '.')
            return found->name;
    }
    return {};
}

// Empties a directory: its files, then each subdirectory in turn, emptied and removed. False as soon
// as a removal fails.
bool empty_directory(const std::string& directory, int depth)
{
    if (depth > kDeepestTree)
        return false;
    delete_files(directory);
    for (std::string name = first_subdirectory(directory); !name.empty(); name = first_subdirectory(directory)) {
        std::string sub = directory + "\\" + name;
        if (is_link(sub)) {
            if (!remove_link(sub))
                return false;
            continue;
        }
        if (!empty_directory(sub, depth + 1) || !kernel::dos_remove_directory(sub.c_str()))
            return false;
    }
    return true;
}

// The path must name a directory below a backslash: a backslash followed by something other than the
// end or a blank.
bool names_a_subdirectory(const char* path)
{
    for (const char* p = path; *p; ++p)
        if (*p == '\\' && p[1] != 0 && p[1] != ' ')
            return true;
    return false;
}

uint8_t delete_tree(const char* path)
{
    if (!names_a_subdirectory(path))
        return 3;
    auto full = kernel::full_dos_path(path);
    if (!full)
        return 2;
    std::string top = full.value();
    while (top.size() > 3 && top.back() == '\\')
        top.pop_back();
    // The tree must lie inside the drive map, and its top must be a directory, not a link to one.
    if (!baslib::host_path_in_drive_map(top.c_str(), tav::Operation::Directory, baslib::LinkUse::Entry).ok()
        || is_link(top))
        return 2;
    if (!kernel::change_directory(top.c_str()))
        return 2;
    if (int drive = kernel::drive_of_letter(path[0]); drive >= 0 && path[1] == ':')
        (void)kernel::set_current_drive(drive);
    if (!empty_directory(top, 0))
        return 2;
    std::string parent = top.substr(0, top.rfind('\\'));
    if (parent.size() == 2)
        parent += '\\'; // the drive's root
    if (!kernel::change_directory(parent.c_str()) || !kernel::dos_remove_directory(top.c_str()))
        return 2;
    return 1;
}

} // namespace

extern "C" void DELETE_DIRECTORY_TREE(const char* path, uint8_t* status, HWND)
{
    baslib::store_status(status, path ? delete_tree(path) : 3);
}
