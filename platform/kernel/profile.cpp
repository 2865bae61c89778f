#include "platform/kernel/profile.h"

#include "platform/kernel/dos_path.h"
#include "platform/kernel/profile_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace kernel {
namespace {

namespace fs = std::filesystem;

std::string user_profile_path()
{
    if (const char* env = std::getenv("DRAVIK_WIN_INI"); env && *env)
        return env;
    std::string config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        config = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        config = std::string(home) + "/.config";
    else
        config = ".config";
    return config + "/dravik/win.ini";
}

// A missing or unreadable file reads as an empty profile, as the system treats a missing win.ini.
ProfileFile read_profile_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return ProfileFile::parse({});
    std::ostringstream text;
    text << in.rdbuf();
    return ProfileFile::parse(text.str());
}

bool write_all(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Replaces the file in one step: the new text goes to a temporary file beside it, which is then
// renamed over the old one, so a crash or a full disk leaves either the old profile or the new one,
// never half of one. A profile reached through a symbolic link is written where the link points.
bool save_profile_file(const std::string& path, const ProfileFile& file)
{
    std::error_code ec;
    fs::path target = path;
    if (fs::is_symlink(target, ec)) {
        fs::path resolved = fs::canonical(target, ec);
        if (!ec)
            target = resolved;
    }
    if (target.has_parent_path())
        fs::create_directories(target.parent_path(), ec);

    std::string temp = target.string() + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0)
        return false;
    // Keep the permissions the user gave the file; a new profile is private to the user.
    struct stat old { };
    ::fchmod(fd, ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0600);
    bool ok = write_all(fd, file.serialize()) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(name.data(), target.c_str()) == 0)
        return true;
    ::unlink(name.data());
    return false;
}

struct UserProfile {
    bool loaded = false;
    std::string path;
    ProfileFile file;
};

UserProfile& user_profile()
{
    static UserProfile profile;
    if (!profile.loaded) {
        profile.path = user_profile_path();
        profile.file = read_profile_file(profile.path);
        profile.loaded = true;
    }
    return profile;
}

// The host file of a private settings file named by a DOS path. A bare file name lives beside the
// user's profile, as the system kept such files in its own directory. Nothing when the path leads
// nowhere (a drive that is not mapped, a directory that does not exist).
std::optional<std::string> private_profile_path(const char* file)
{
    std::string name = file;
    if (name.find_first_of("/\\:") == std::string::npos)
        return (fs::path(user_profile_path()).parent_path() / name).string();
    DosResult<ResolvedPath> resolved = resolve_dos_path(file);
    if (!resolved)
        return std::nullopt;
    return resolved->host_path;
}

// Whether a private settings file is the user's profile itself, which then goes through the one copy
// that the profile services keep, so that the two never disagree.
bool is_user_profile(const std::string& path)
{
    std::error_code ec;
    return fs::equivalent(path, user_profile().path, ec) || path == user_profile().path;
}

int16_t copy_out(const std::string& text, char* out, int16_t size)
{
    if (!out || size <= 0)
        return 0;
    size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return static_cast<int16_t>(n);
}

// The key names of a section, each ending in a zero and the list in a second zero. When the list does
// not fit, it is cut and ends in two zeros, and the result is size - 2, as the system reports it.
int16_t copy_key_list(const std::vector<std::string>& keys, char* out, int16_t size)
{
    if (!out || size <= 0)
        return 0;
    if (size == 1) {
        out[0] = '\0';
        return 0;
    }
    size_t cap = static_cast<size_t>(size);
    size_t at = 0;
    for (const std::string& key : keys) {
        if (at + key.size() + 2 > cap) {
            size_t room = cap - 2 - at;
            std::memcpy(out + at, key.data(), room);
            out[cap - 2] = '\0';
            out[cap - 1] = '\0';
            return static_cast<int16_t>(size - 2);
        }
        std::memcpy(out + at, key.data(), key.size());
        at += key.size();
        out[at++] = '\0';
    }
    // An empty list is two zeros as well, so that a reader of the list finds its end.
    out[at] = '\0';
    if (at == 0)
        out[1] = '\0';
    return static_cast<int16_t>(at);
}

int16_t get_string(
    const ProfileFile& file, const char* section, const char* key, const char* def, char* out, int16_t size)
{
    if (!section)
        return copy_out(def ? def : "", out, size);
    if (!key)
        return copy_key_list(file.keys(section), out, size);
    std::optional<std::string> value = file.value(section, key);
    return copy_out(value ? *value : std::string(def ? def : ""), out, size);
}

UINT get_int(const ProfileFile& file, const char* section, const char* key, int16_t def)
{
    if (!section || !key)
        return static_cast<UINT>(def);
    std::optional<std::string> value = file.value(section, key);
    if (!value || value->empty() || value->front() < '0' || value->front() > '9')
        return static_cast<UINT>(def);
    uint32_t number = 0;
    for (char c : *value) {
        if (c < '0' || c > '9')
            break;
        // The result is a 16-bit word, so larger numbers wrap as they did there.
        number = (number * 10 + static_cast<uint32_t>(c - '0')) & 0xFFFFu;
    }
    return static_cast<UINT>(number);
}

// Applies one write to a copy of the file; the caller stores the copy only when it reached the disk.
bool apply_write(ProfileFile& file, const char* section, const char* key, const char* value)
{
    if (!section)
        return false;
    if (!key)
        file.remove_section(section);
    else if (!value)
        file.remove_key(section, key);
    else
        file.set(section, key, value);
    return true;
}

} // namespace

std::string profile_string(const char* section, const char* key, const char* def)
{
    std::optional<std::string> value = user_profile().file.value(section ? section : "", key ? key : "");
    return value ? *value : std::string(def ? def : "");
}

void reload_profile() { user_profile().loaded = false; }

} // namespace kernel

using kernel::ProfileFile;

int16_t GetProfileString(const char* section, const char* key, const char* def, char* out, int16_t size)
{
    return kernel::get_string(kernel::user_profile().file, section, key, def, out, size);
}

UINT GetProfileInt(const char* section, const char* key, int16_t def)
{
    return kernel::get_int(kernel::user_profile().file, section, key, def);
}

BOOL WriteProfileString(const char* section, const char* key, const char* value)
{
    kernel::UserProfile& profile = kernel::user_profile();
    ProfileFile changed = profile.file;
    if (!kernel::apply_write(changed, section, key, value) || !kernel::save_profile_file(profile.path, changed))
        return 0;
    profile.file = std::move(changed);
    return 1;
}

int16_t GetPrivateProfileString(
    const char* section, const char* key, const char* def, char* out, int16_t size, const char* file)
{
    if (!file || !*file)
        return kernel::copy_out(def ? def : "", out, size);
    std::optional<std::string> path = kernel::private_profile_path(file);
    if (!path)
        return kernel::get_string(ProfileFile::parse({}), section, key, def, out, size);
    if (kernel::is_user_profile(*path))
        return GetProfileString(section, key, def, out, size);
    return kernel::get_string(kernel::read_profile_file(*path), section, key, def, out, size);
}

UINT GetPrivateProfileInt(const char* section, const char* key, int16_t def, const char* file)
{
    if (!file || !*file)
        return static_cast<UINT>(def);
    std::optional<std::string> path = kernel::private_profile_path(file);
    if (!path)
        return static_cast<UINT>(def);
    if (kernel::is_user_profile(*path))
        return GetProfileInt(section, key, def);
    return kernel::get_int(kernel::read_profile_file(*path), section, key, def);
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file)
{
    if (!file || !*file)
        return 0;
    std::optional<std::string> path = kernel::private_profile_path(file);
    if (!path)
        return 0;
    if (kernel::is_user_profile(*path))
        return WriteProfileString(section, key, value);
    ProfileFile contents = kernel::read_profile_file(*path);
    if (!kernel::apply_write(contents, section, key, value))
        return 0;
    return kernel::save_profile_file(*path, contents) ? 1 : 0;
}
