// The world the cardfile fuzz targets work in: a temporary directory mapped to drive C: and a small
// program card, made once per process.
#pragma once

#include "platform/kernel/drives.h"
#include "platform/kernel/profile.h"
#include "runtime/designs/design_builder.h"
#include "runtime/tavlib.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace cardfile_fuzz {

// Shared state for the cardfile fuzz targets: dir is the directory that drive C: maps to, card is
// a program card of the design Games, handle is a 120-byte block passed to the cardfile calls as
// their handle, and num_offset is where the Num variable lies in the card's data area.
struct World {
    std::string dir;
    void* card = nullptr;
    void* handle = nullptr;
    uint16_t num_offset = 0;

    World()
    {
        // The process ID in the name gives each fuzzing process a directory of its own.
        dir = std::filesystem::temp_directory_path() / ("cardfile-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        // The profile's [drives] section maps C: to dir, and the environment variable points the
        // profile reader at that file; both must be set before reload_profile and reset_drives, so
        // that paths such as C:\F.CRD resolve inside dir.
        std::ofstream(dir + "/win.ini") << "[drives]\nC=" << dir << "\n";
        setenv("DRAVIK_WIN_INI", (dir + "/win.ini").c_str(), 1);
        kernel::reload_profile();
        kernel::reset_drives();
        cards::DesignBuilder b("Games");
        size_t num = b.add_number(4, "Num");
        b.add_text("Name", 20);
        b.add_number_list(5, "Draws", 50, cards::ListForm::Detached);
        b.add_text_list("Notes", 200, cards::ListForm::Inline);
        card = b.build_in_block();
        // The index target writes key values at this offset before adding cards.
        num_offset = b.variable_offset(num);
        handle = TAVALLOC(120);
    }

    void write(const std::string& name, const uint8_t* data, size_t size) const
    {
        std::ofstream(dir + "/" + name, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    void remove(const std::string& name) const
    {
        // Errors such as a file that does not exist are ignored.
        std::error_code ignored;
        std::filesystem::remove(dir + "/" + name, ignored);
    }
};

inline World& world()
{
    static World w;
    return w;
}

// Retrieves every card (at most a bounded number), moves about and reads IDs.
inline void walk_cards(void* handle, uint32_t limit)
{
    uint8_t s = 0;
    uint32_t count = 0, position = 0;
    // The loop stops at the smaller of count and limit, so a header claiming many cards stays
    // bounded.
    GET_CARDFILE_INFO(handle, &count, &position);
    uint8_t id[8] = {};
    for (uint32_t n = 1; n <= count && n <= limit; ++n) {
        GOTO_CARDFILE_CARD(5, handle, n, &position, &s);
        RETRIEVE_CARD(handle, &s);
        GET_CARD_ID(handle, id, &s);
    }
    // Moves to the card by the last ID read, passing the ID buffer's address as the value.
    GOTO_CARDFILE_CARD(6, handle, reinterpret_cast<uintptr_t>(id), &position, &s);
    GET_CARDFILE_IMAGE_FPTR(handle, 1);
    GET_CARDFILE_TABLE_SIZE(handle);
}

} // namespace cardfile_fuzz
