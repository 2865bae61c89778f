// A test cardfile world: drives C: and D: on temporary directories (DosTestDrive), a small card design
// in a memory block, and handles that are closed again after each test.
#pragma once

#include "runtime/cardfile/card_id_hint.h"
#include "runtime/cardfile/cardfile_engine.h"
#include "runtime/cardfile/cardfile_format.h"
#include "runtime/cardfile/cardfile_users.h"
#include "runtime/cardfile/change_journal.h"
#include "runtime/cardfile/file_bytes.h"
#include "runtime/cardfile/handle_format.h"
#include "runtime/cardfile/le_bytes.h"

#include "platform/kernel/dos_test_drive.h"
#include "platform/kernel/segments.h"
#include "runtime/designs/design_builder.h"
#include "runtime/designs/design_reader.h"
#include "runtime/tavlib.h"
#include "runtime/values/lists.h"

#include <cstring>
#include <string>
#include <vector>

namespace cardfile {

// The card every test works with: Num (2-billion number), Name (text of 20), Draws (a detached list of
// up to 50 32767 numbers) and OK (a push button, which has no variable).
struct TestCard {
    void* card = nullptr;
    uint16_t num = 0, name = 0, draws = 0;
    uint32_t length = 0;     // record length
    uint32_t design_len = 0; // stored design length L

    static TestCard make(bool extra_field = false)
    {
        cards::DesignBuilder b("Games");
        size_t num = b.add_number(4, "Num");
        size_t name = b.add_text("Name", 20);
        size_t draws = b.add_number_list(5, "Draws", 50, cards::ListForm::Detached);
        b.add_push_button("OK", "OK");
        if (extra_field)
            b.add_number(5, "Extra");
        TestCard t;
        t.card = b.build_in_block();
        t.num = b.variable_offset(num);
        t.name = b.variable_offset(name);
        t.draws = b.variable_offset(draws);
        auto d = cards::CardDesign::of(t.card);
        t.length = d->total_size() - d->data_offset();
        t.design_len = d->data_offset();
        return t;
    }

    cards::CardDesign design() const { return *cards::CardDesign::of(card); }
    uint8_t* data() const { return design().data_area().data(); }
    int32_t get_num() const { return static_cast<int32_t>(get_u32({ data() + num, 4 }, 0)); }
    void set_num(int32_t v) const { put_u32({ data() + num, 4 }, 0, static_cast<uint32_t>(v)); }
    std::string get_name() const { return reinterpret_cast<const char*>(data() + name); }
    void set_name(const std::string& s) const
    {
        std::memset(data() + name, 0, 20);
        std::memcpy(data() + name, s.data(), std::min<size_t>(s.size(), 19));
    }
    uint8_t* draws_cell() const { return data() + draws; }
    // The list's items, through its block (empty when it has none).
    std::vector<int16_t> get_draws() const
    {
        std::vector<int16_t> items;
        uint8_t* block = tav::cell_block(draws_cell());
        if (!block)
            return items;
        uint16_t count = get_u16({ block, 16 }, 6);
        for (uint16_t i = 0; i < count; ++i)
            items.push_back(static_cast<int16_t>(get_u16({ block + 16 + 2 * i, 2 }, 0)));
        return items;
    }
    void set_draws(const std::vector<int16_t>& items) const
    {
        uint8_t* block = tav::detached_list_block(draws_cell(), 5, 50);
        ASSERT_NE(block, nullptr);
        std::memset(block, 0, 16 + 100);
        put_u16({ block, 16 }, 0x0C, 50);
        put_u16({ block, 16 }, 4, static_cast<uint16_t>(items.size() * 2));
        put_u16({ block, 16 }, 6, static_cast<uint16_t>(items.size()));
        for (size_t i = 0; i < items.size(); ++i)
            put_u16({ block + 16 + 2 * i, 2 }, 0, static_cast<uint16_t>(items[i]));
    }
    uint32_t stored_list_number() const { return get_u32({ draws_cell() + 6, 4 }, 0); }
};

class CardfileTest : public DosTestDrive {
protected:
    void SetUp() override
    {
        DosTestDrive::SetUp();
        m_card = TestCard::make();
    }
    void TearDown() override
    {
        for (void* h : m_handles) {
            uint8_t s = 0;
            CLOSE_CARDFILE(h, &s);
            TAVDEALLOC(h);
        }
        SET_LOCK_RETRY_COUNT(8192);
        DosTestDrive::TearDown();
    }

    // A killed program's handle: its files are closed by the system and what the program kept of them
    // in memory is gone (its journal and index file descriptors, mappings, ID hint, users-area claim),
    // so that a later handle given the same file handles starts clean; nothing else happens.
    static void abandon(void* h)
    {
        HandleView v(h);
        if (v.is_open()) {
            forget_journal(v.table_file());
            drop_id_hint(v.table_file());
            close_index_files(v.table_file());
            release_file_mappings();
            release_use(v.file());
            (void)kernel::dos_close(v.table_file());
            (void)kernel::dos_close(v.file());
        }
        v.set_file(static_cast<HFILE>(kClosedFile));
        v.set_table_file(static_cast<HFILE>(kClosedFile));
    }

    // The test profile, with or without FlushChanges.
    void flush_changes(bool on = true)
    {
        write_profile(
            "[drives]\nC=" + m_base + "/c\nD=" + m_base + "/d\n[Cardfiles]\nFlushChanges=" + (on ? "1" : "0") + "\n");
    }

    void* new_handle()
    {
        void* h = TAVALLOC(kHandleSize);
        m_handles.push_back(h);
        return h;
    }

    uint8_t open(void* h, uint16_t mode, const char* path, void* card = nullptr)
    {
        uint8_t s = 0;
        OPEN_CARDFILE(mode, h, path, card ? card : m_card.card, &s);
        return s;
    }
    uint8_t op(void (*routine)(void*, uint8_t*), void* h)
    {
        uint8_t s = 0;
        routine(h, &s);
        return s;
    }
    uint8_t go(void* h, uint16_t mode, uintptr_t target = 0, uint32_t* position = nullptr)
    {
        uint8_t s = 0;
        uint32_t p = 0;
        GOTO_CARDFILE_CARD(mode, h, target, position ? position : &p, &s);
        return s;
    }
    uint8_t add(void* h, int32_t num, const std::string& name, std::vector<int16_t> draws = {})
    {
        m_card.set_num(num);
        m_card.set_name(name);
        m_card.set_draws(draws);
        return op(ADD_CARD, h);
    }

    std::vector<uint8_t> host_bytes(const std::string& relative) const
    {
        std::string text = file_text(relative);
        return { text.begin(), text.end() };
    }
    uint32_t header_u32(const std::string& relative, uint32_t field) const
    {
        return get_u32(host_bytes(relative), field);
    }
    uint16_t header_u16(const std::string& relative, uint32_t field) const
    {
        return get_u16(host_bytes(relative), field);
    }
    bool host_exists(const std::string& relative) const { return std::filesystem::exists(host(relative)); }

    TestCard m_card;
    std::vector<void*> m_handles;
};

} // namespace cardfile
