// Arbitrary bytes as a cardfile: opened in the modes that read a stored design (matched with the
// program's, mapped, and installed in an unknown card), every card retrieved, and closed again.
#include "fuzz/cardfile_fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto& w = cardfile_fuzz::world();
    w.remove("F.~CJ"); // no journal of an earlier input is taken for this one's
    w.remove("F.~CT");
    w.write("F.CRD", data, size);
    static uint8_t* unknown = [] {
        auto* u = static_cast<uint8_t*>(TAVALLOC(0x30));
        u[1] = 0x10; // flags word 0x1000: an unknown card
        u[4] = 0x26; // its total size: the header and the far pointer
        return u;
    }();
    for (uint16_t mode : { uint16_t { 0x0102 }, uint16_t { 0x0005 }, uint16_t { 0x0302 } }) {
        uint8_t s = 0;
        OPEN_CARDFILE(mode, w.handle, "C:\\F.CRD", mode == 5 ? static_cast<void*>(unknown) : w.card, &s);
        if (s != 1)
            continue;
        cardfile_fuzz::walk_cards(w.handle, 64);
        CLOSE_CARDFILE(w.handle, &s);
        w.remove("F.~CT");
        w.write("F.CRD", data, size);
    }
    return 0;
}
