/*
 * Walks a ModuleInfo's export table and then its resource table, collecting one text per fault,
 * each prefixed with the module name or "(unnamed module)". Nothing stops the walk early, so
 * faults come in table order with exports first, and an empty vector means none was found.
 */
#include "platform/kernel/modules_check.h"

#include "platform/ascii.h"
#include <map>
#include <set>
#include <utility>

namespace kernel {

std::vector<std::string> module_table_faults(const ModuleInfo& info)
{
    std::vector<std::string> faults;
    std::string module = info.name ? info.name : "(unnamed module)";
    if (!info.name)
        faults.push_back("the module has no name");

    // Names that are the same without regard to case fold to one key.
    std::map<std::string, std::string> seen;
    for (size_t i = 0; i < info.export_count; ++i) {
        const ExportEntry& entry = info.exports[i];
        if (!entry.name || !*entry.name || !entry.proc) {
            faults.push_back(module + ": export " + std::to_string(i) + " has no name or no procedure");
            continue;
        }
        // Upper-casing gives the key, so "COPY_A_FILE" then "Copy_A_File" both become COPY_A_FILE;
        // the second emplace fails, and the fault names the spelling already kept in the map, then
        // the new one.
        std::string key = ascii::upper_case(entry.name);
        auto [it, inserted] = seen.emplace(key, entry.name);
        if (!inserted)
            faults.push_back(module + ": exports " + it->second + " and " + entry.name + " share a name");
    }

    std::set<std::pair<uint16_t, uint16_t>> resources;
    for (size_t i = 0; i < info.resource_count; ++i) {
        const ResourceEntry& entry = info.resources[i];
        // The pair (type, id) is the key: RT_RCDATA 9 and RT_STRING 9 differ, but a second
        // RT_RCDATA 9 is reported. A duplicate is still checked for data below.
        if (!resources.emplace(entry.type, entry.id).second)
            faults.push_back(module + ": two resources of type " + std::to_string(entry.type) + " number "
                + std::to_string(entry.id));
        if (!entry.data && entry.size > 0)
            faults.push_back(module + ": resource of type " + std::to_string(entry.type) + " number "
                + std::to_string(entry.id) + " has a size but no data");
    }
    return faults;
}

} // namespace kernel
