// Arbitrary bytes as an index file of a cardfile: adding, replacing and deleting cards keep it in step
// by reading its header, key fields and entries, whatever they say.
#include "fuzz/cardfile_fuzz_world.h"

#include "runtime/cardfile/cardfile_format.h"
#include "runtime/cardfile/le_bytes.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto& w = cardfile_fuzz::world();
    w.remove("I.~CJ"); // no journal of an earlier input is taken for this one's
    static std::vector<uint8_t> cardfile = [&w] {
        // An empty cardfile whose table area ends with one index descriptor naming IDX.IDX.
        uint8_t s = 0;
        w.remove("IBASE.CRD");
        OPEN_CARDFILE(3, w.handle, "C:\\IBASE.CRD", w.card, &s);
        CLOSE_CARDFILE(w.handle, &s);
        std::ifstream in(w.dir + "/IBASE.CRD", std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        uint32_t at = cardfile::get_u32(bytes, cardfile::kHeaderTableOffset) + cardfile::kEmptyTableSize;
        bytes.resize(at + 18, 0);
        cardfile::put_u16(bytes, at, 1);
        std::memcpy(bytes.data() + at + 4, "IDX.IDX", 7);
        cardfile::put_u16(bytes, cardfile::kHeaderFlags, cardfile::kFlagIndexes);
        return bytes;
    }();
    if (size < 2)
        return 0;
    std::vector<uint8_t> file = cardfile;
    cardfile::put_u16(file, file.size() - 16, static_cast<uint16_t>(data[0] & 3)); // the index options
    w.write("I.CRD", file.data(), file.size());
    w.write("IDX.IDX", data + 1, size - 1);
    uint8_t s = 0;
    OPEN_CARDFILE(0x0102, w.handle, "C:\\I.CRD", w.card, &s);
    if (s != 1)
        return 0;
    uint8_t* area = static_cast<uint8_t*>(w.card) + cardfile::get_u16({ static_cast<uint8_t*>(w.card), 8 }, 6);
    for (int i = 0; i < 6; ++i) {
        cardfile::put_u32({ area + w.num_offset, 4 }, 0, static_cast<uint32_t>((i * 37) % 5));
        uint32_t position = 0;
        GOTO_CARDFILE_CARD(i % 2 ? 3 : 4, w.handle, 0, &position, &s);
        ADD_CARD(w.handle, &s);
    }
    REPLACE_CARD(w.handle, &s);
    DELETE_CARD(w.handle, &s);
    CLOSE_CARDFILE(w.handle, &s);
    w.remove("I.~CT");
    return 0;
}
