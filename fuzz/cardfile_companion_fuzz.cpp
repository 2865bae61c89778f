// Arbitrary bytes as the companion table file of a cardfile that a user still has open: the next
// opener takes the table over, retrieves, adds, replaces and deletes cards, and closes.
#include "fuzz/cardfile_fuzz_world.h"

#include "runtime/cardfile/cardfile_format.h"
#include "runtime/cardfile/le_bytes.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto& w = cardfile_fuzz::world();
    w.remove("F.~CJ"); // no journal of an earlier input is taken for this one's
    static std::vector<uint8_t> cardfile = [&w] {
        // A cardfile of a few cards, its header then given counts from the input.
        uint8_t s = 0;
        w.remove("BASE.CRD");
        OPEN_CARDFILE(3, w.handle, "C:\\BASE.CRD", w.card, &s);
        for (int i = 0; i < 3; ++i)
            ADD_CARD(w.handle, &s);
        CLOSE_CARDFILE(w.handle, &s);
        std::ifstream in(w.dir + "/BASE.CRD", std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
    }();
    if (size < 12)
        return 0;
    std::vector<uint8_t> file = cardfile;
    // The first 12 bytes of the input choose the counts and flags the header claims.
    cardfile::put_u32(file, cardfile::kHeaderCardCount, cardfile::get_u32({ data, 12 }, 0) % 64);
    cardfile::put_u32(file, cardfile::kHeaderPictureCount, cardfile::get_u32({ data, 12 }, 4) % 8);
    cardfile::put_u32(file, cardfile::kHeaderListCount, cardfile::get_u32({ data, 12 }, 8) % 64);
    cardfile::put_u16(file, cardfile::kHeaderFlags, static_cast<uint16_t>(1 | (data[0] & 0x02 ? 0x0200 : 0)));
    w.write("F.CRD", file.data(), file.size());
    w.write("F.~CT", data + 12, size - 12);
    uint8_t s = 0;
    OPEN_CARDFILE(0x0302, w.handle, "C:\\F.CRD", w.card, &s);
    if (s != 1)
        return 0;
    cardfile_fuzz::walk_cards(w.handle, 64);
    uint32_t position = 0;
    GOTO_CARDFILE_CARD(3, w.handle, 0, &position, &s);
    ADD_CARD(w.handle, &s);
    REPLACE_CARD(w.handle, &s);
    DELETE_CARD(w.handle, &s);
    CLOSE_CARDFILE(w.handle, &s);
    w.remove("F.~CT");
    return 0;
}
