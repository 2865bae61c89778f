#include "platform/kernel/modules.h"

#include "platform/ascii.h"
#include "platform/kernel/dos_path.h"
#include "platform/kernel/modules_table.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <variant>
#include <vector>

namespace kernel {
namespace {

namespace fs = std::filesystem;

// The host calls the table name to find a module's own description.
constexpr const char* kModuleInfoSymbol = "dravik_module_info";

// The system's error codes of a failed library load.
constexpr HINSTANCE kErrorFileNotFound = 2;
constexpr HINSTANCE kErrorPathNotFound = 3;
constexpr HINSTANCE kErrorInvalidFile = 11;
// Instance handles start here, above the error codes.
constexpr HINSTANCE kFirstHandle = 32;

struct ModuleTable {
    std::map<HINSTANCE, Module> modules;
    HINSTANCE next = kFirstHandle;
    std::string program_directory;

    // Hands out a handle that no module has, going round before any is used again so that a freed
    // library's stale handle does not name the next one at once.
    HINSTANCE new_handle()
    {
        for (uint32_t tries = 0; tries < 0x10000; ++tries) {
            HINSTANCE candidate = next;
            next = next >= 0xFFFE ? kFirstHandle : static_cast<HINSTANCE>(next + 1);
            if (!modules.contains(candidate))
                return candidate;
        }
        return 0;
    }

    Module* by_name(std::string_view name)
    {
        for (auto& [handle, module] : modules) {
            if (ascii::equal_ignoring_case(module.name, name))
                return &module;
        }
        return nullptr;
    }

    Module* by_library(void* library)
    {
        for (auto& [handle, module] : modules) {
            if (module.library == library)
                return &module;
        }
        return nullptr;
    }
};

ModuleTable& table()
{
    static ModuleTable instance;
    return instance;
}

// A DOS file name split into its parts: "C:\DRAVIK\BASLIB.DLL" gives "BASLIB.DLL" and "BASLIB". A name
// without an extension is a ".DLL", as the system assumed.
struct LibraryName {
    std::string directory; // the DOS directory as given ("C:\\DRAVIK\\"), empty for none
    std::string file;      // upper case, with extension
    std::string stem;      // upper case, the module name the file is expected to hold
    std::string extension; // upper case, without the dot
};

std::optional<LibraryName> parse_library_name(std::string_view dos_name)
{
    size_t slash = dos_name.find_last_of("\\/:");
    std::string_view file = slash == std::string_view::npos ? dos_name : dos_name.substr(slash + 1);
    if (file.empty() || file == "." || file == "..")
        return std::nullopt;
    LibraryName name;
    if (slash != std::string_view::npos)
        name.directory = std::string(dos_name.substr(0, slash + 1));
    size_t dot = file.rfind('.');
    if (dot == std::string_view::npos) {
        name.stem = ascii::upper_case(file);
        name.extension = "DLL";
    } else {
        name.stem = ascii::upper_case(file.substr(0, dot));
        name.extension = ascii::upper_case(file.substr(dot + 1));
    }
    if (name.stem.empty())
        return std::nullopt;
    name.file = name.stem + "." + name.extension;
    return name;
}

// Finds the host file of a library in its directory (the one its DOS name gives, else the program's):
// "BASLIB.DLL" is "libbaslib.so" in the host's naming, or "baslib.dll" under its own name; either is
// matched without regard to case. Gives the system's error code when there is none.
std::variant<std::string, HINSTANCE> find_library_file(const LibraryName& name)
{
    std::string directory = program_directory();
    if (!name.directory.empty()) {
        DosResult<ResolvedPath> resolved = resolve_dos_path(name.directory.c_str());
        if (!resolved || !resolved->exists)
            return kErrorPathNotFound;
        directory = resolved->host_path;
    }

    std::vector<std::string> candidates;
    if (name.extension == "DLL")
        candidates.push_back("lib" + ascii::lower_case(name.stem) + ".so");
    candidates.push_back(ascii::lower_case(name.file));

    std::error_code ec;
    std::vector<std::string> found(candidates.size());
    for (const fs::directory_entry& entry : fs::directory_iterator(directory, ec)) {
        std::string entry_name = entry.path().filename().string();
        for (size_t i = 0; i < candidates.size(); ++i) {
            if (found[i].empty() && ascii::equal_ignoring_case(entry_name, candidates[i]) && entry.is_regular_file(ec))
                found[i] = entry.path().string();
        }
    }
    for (const std::string& path : found) {
        if (!path.empty())
            return path;
    }
    return kErrorFileNotFound;
}

// The module table of a freshly opened library. The table symbol must be the library's own: the host
// also finds the symbol in the libraries that a library links against, and a library without a table
// of its own would otherwise pass for one of them.
const ModuleInfo* own_module_info(void* library)
{
    void* symbol = ::dlsym(library, kModuleInfoSymbol);
    if (!symbol)
        return nullptr;
    Dl_info where {};
    link_map* symbol_map = nullptr;
    link_map* library_map = nullptr;
    if (::dladdr1(symbol, &where, reinterpret_cast<void**>(&symbol_map), RTLD_DL_LINKMAP) == 0
        || ::dlinfo(library, RTLD_DI_LINKMAP, &library_map) != 0 || symbol_map != library_map)
        return nullptr;
    auto publish = reinterpret_cast<const ModuleInfo* (*)()>(symbol);
    return publish();
}

std::string host_file_of(const void* address)
{
    Dl_info where {};
    std::error_code ec;
    std::string self = fs::canonical("/proc/self/exe", ec).string();
    if (::dladdr(address, &where) == 0 || !where.dli_fname || !*where.dli_fname)
        return self;
    fs::path path = fs::canonical(where.dli_fname, ec);
    return ec ? std::string(where.dli_fname) : path.string();
}

} // namespace

Module* find_module(HINSTANCE instance)
{
    auto it = table().modules.find(instance);
    return it == table().modules.end() ? nullptr : &it->second;
}

// The module's directory as the drive map shows it. A file outside every mapped drive has no DOS
// directory, and the module's file name stands alone.
std::string dos_path_of_module(const std::string& host_path, const std::string& dos_file_name)
{
    DosResult<std::string> directory = dos_path_of_host(fs::path(host_path).parent_path().string());
    if (!directory)
        return dos_file_name;
    std::string path = *directory;
    if (path.empty() || path.back() != '\\')
        path += '\\';
    return path + dos_file_name;
}

HINSTANCE register_module(const ModuleInfo& info, const char* dos_file_name)
{
    ModuleTable& modules = table();
    for (auto& [handle, module] : modules.modules) {
        if (module.info == &info)
            return handle;
    }
    HINSTANCE handle = modules.new_handle();
    if (handle == 0)
        return 0;
    Module module;
    module.handle = handle;
    module.name = ascii::upper_case(info.name ? info.name : "");
    module.host_path = host_file_of(&info);
    std::error_code ec;
    bool is_program = module.host_path == fs::canonical("/proc/self/exe", ec).string();
    if (dos_file_name && *dos_file_name) {
        std::optional<LibraryName> name = parse_library_name(dos_file_name);
        module.file_name = name ? name->file : module.name;
    } else {
        module.file_name = module.name + (is_program ? ".EXE" : ".DLL");
    }
    module.info = &info;
    module.usage = 1;
    module.linked = true;
    modules.modules.emplace(handle, std::move(module));
    return handle;
}

void set_program_directory(const std::string& host_directory) { table().program_directory = host_directory; }

std::string program_directory()
{
    if (!table().program_directory.empty())
        return table().program_directory;
    std::error_code ec;
    return fs::canonical("/proc/self/exe", ec).parent_path().string();
}

const ModuleInfo* module_info(HINSTANCE instance)
{
    Module* module = find_module(instance);
    return module ? module->info : nullptr;
}

} // namespace kernel

using kernel::Module;

HINSTANCE LoadLibrary(const char* dos_name)
{
    if (!dos_name)
        return kernel::kErrorFileNotFound;
    std::optional<kernel::LibraryName> name = kernel::parse_library_name(dos_name);
    if (!name)
        return kernel::kErrorFileNotFound;

    kernel::ModuleTable& modules = kernel::table();
    if (Module* loaded = modules.by_name(name->stem)) {
        ++loaded->usage;
        return loaded->handle;
    }

    std::variant<std::string, HINSTANCE> found = kernel::find_library_file(*name);
    if (auto* error = std::get_if<HINSTANCE>(&found))
        return *error;
    const std::string* path = &std::get<std::string>(found);
    void* library = ::dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return kernel::kErrorInvalidFile;

    // The same file reached under another name is the same module.
    if (Module* loaded = modules.by_library(library)) {
        ::dlclose(library);
        ++loaded->usage;
        return loaded->handle;
    }
    const kernel::ModuleInfo* info = kernel::own_module_info(library);
    if (!info || !info->name) {
        ::dlclose(library);
        return kernel::kErrorInvalidFile;
    }
    if (Module* loaded = modules.by_name(info->name)) {
        ::dlclose(library);
        ++loaded->usage;
        return loaded->handle;
    }

    HINSTANCE handle = modules.new_handle();
    if (handle == 0) {
        ::dlclose(library);
        return 0; // out of memory, as the system reported a full module table
    }
    Module module;
    module.handle = handle;
    module.name = ascii::upper_case(info->name);
    module.file_name = name->file;
    module.host_path = *path;
    module.library = library;
    module.info = info;
    module.usage = 1;
    modules.modules.emplace(handle, std::move(module));
    return handle;
}

void FreeLibrary(HINSTANCE instance)
{
    Module* module = kernel::find_module(instance);
    if (!module)
        return;
    // A linked module keeps the one use of its link for the life of the process.
    if (module->usage > (module->linked ? 1 : 0))
        --module->usage;
    if (module->usage > 0)
        return;
    kernel::release_module_resources(instance);
    void* library = module->library;
    kernel::table().modules.erase(instance);
    if (library)
        ::dlclose(library);
}

FarPtr GetProcAddress(HINSTANCE instance, const char* name)
{
    Module* module = kernel::find_module(instance);
    // Names are real texts here; a small number in place of a pointer (an ordinal) names nothing.
    if (!module || reinterpret_cast<uintptr_t>(name) < 0x10000)
        return 0;
    const kernel::ModuleInfo& info = *module->info;
    for (size_t i = 0; i < info.export_count; ++i) {
        const kernel::ExportEntry& entry = info.exports[i];
        if (entry.name && entry.proc && ascii::equal_ignoring_case(entry.name, name))
            return kernel::far_proc_raw(entry.proc);
    }
    return 0;
}

HMODULE GetModuleHandle(const char* name)
{
    if (!name)
        return 0;
    std::string_view text = name;
    size_t slash = text.find_last_of("\\/:");
    if (slash != std::string_view::npos)
        text = text.substr(slash + 1);
    for (auto& [handle, module] : kernel::table().modules) {
        if (ascii::equal_ignoring_case(module.name, text) || ascii::equal_ignoring_case(module.file_name, text))
            return handle;
    }
    // A file name also names its module by the part before the extension.
    size_t dot = text.rfind('.');
    if (dot != std::string_view::npos) {
        if (Module* module = kernel::table().by_name(text.substr(0, dot)))
            return module->handle;
    }
    return 0;
}

int16_t GetModuleFileName(HINSTANCE instance, char* out, int16_t size)
{
    Module* module = kernel::find_module(instance);
    if (!module || !out || size <= 0)
        return 0;
    std::string path = kernel::dos_path_of_module(module->host_path, module->file_name);
    size_t n = std::min(path.size(), static_cast<size_t>(size - 1));
    std::memcpy(out, path.data(), n);
    out[n] = '\0';
    return static_cast<int16_t>(n);
}

int16_t GetModuleUsage(HINSTANCE instance)
{
    Module* module = kernel::find_module(instance);
    return module ? static_cast<int16_t>(module->usage) : 0;
}
