/*
 * Converts binary pen codes into ternary indices and applies ternary indices to pixels, one at a
 * time or a row at a time. rop3_apply builds each result as the union of the minterms the index
 * selects. rop3_row runs a few common indices as direct bitwise loops and passes every other index
 * to rop3_apply, one pixel at a time.
 */
#include "platform/gdi/raster_ops.h"

#include "platform/gdi/colour.h"

namespace gdi {

uint8_t rop3_of_rop2(int16_t rop2)
{
    if (rop2 < 1 || rop2 > 16)
        return kRopPatCopy;
    // The binary code minus one is a 4-bit table over (pen, dest) with pen = 1100b and dest = 1010b;
    // spread it over both values of the source bit.
    unsigned table = static_cast<unsigned>(rop2 - 1);
    uint8_t index = 0;
    // The source bit (i & 2) is never read, so each pen/dest result is copied into both source
    // halves. For example, R2_COPYPEN (13) gives table 1100b, which is set only where p = 1.
    // Minterms 4..7 are therefore set, and the index is 0xF0, the pattern copy.
    for (unsigned i = 0; i < 8; ++i) {
        unsigned p = (i >> 2) & 1, d = i & 1;
        unsigned bit = (table >> (p * 2 + d)) & 1;
        index = static_cast<uint8_t>(index | (bit << i));
    }
    return index;
}

uint32_t rop3_apply(uint8_t index, uint32_t p, uint32_t s, uint32_t d)
{
    // The result is the union of the minterms the index selects.
    uint32_t result = 0;
    for (unsigned i = 0; i < 8; ++i) {
        if (!((index >> i) & 1))
            continue;
        // Minterm i covers the bits where p, s and d equal the three bits of i. For example, 0x66
        // selects minterms 1, 2, 5 and 6, and their union is s ^ d.
        uint32_t term = ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
        result |= term;
    }
    return kOpaque | (result & kColourBits);
}

void rop3_row(uint8_t index, const uint32_t* pat, const uint32_t* src, uint32_t* dst, int n)
{
    switch (index) {
    // Each fast path reads only the inputs its operation uses, so a null pattern or source is
    // never dereferenced here.
    case kRopSrcCopy:
        for (int i = 0; i < n; ++i)
            dst[i] = kOpaque | src[i];
        return;
    case kRopSrcPaint:
        for (int i = 0; i < n; ++i)
            dst[i] = kOpaque | dst[i] | src[i];
        return;
    case kRopSrcAnd:
        for (int i = 0; i < n; ++i)
            dst[i] = kOpaque | (dst[i] & src[i]);
        return;
    case kRopSrcInvert:
        for (int i = 0; i < n; ++i)
            dst[i] = kOpaque | (dst[i] ^ src[i]);
        return;
    case kRopPatCopy:
        for (int i = 0; i < n; ++i)
            dst[i] = kOpaque | pat[i];
        return;
    case kRopPatInvert:
        for (int i = 0; i < n; ++i)
            dst[i] = kOpaque | (dst[i] ^ pat[i]);
        return;
    case kRopDstInvert:
        for (int i = 0; i < n; ++i)
            dst[i] = kOpaque | ~dst[i];
        return;
    case kRopBlackness:
        for (int i = 0; i < n; ++i)
            dst[i] = kBlackPixel;
        return;
    case kRopWhiteness:
        for (int i = 0; i < n; ++i)
            dst[i] = kWhitePixel;
        return;
    case kRopNop: return;
    default: break;
    }
    // A missing pattern or source reads as zero. An index that ignores that input gives the same
    // result whatever the input holds.
    for (int i = 0; i < n; ++i)
        dst[i] = rop3_apply(index, pat ? pat[i] : 0, src ? src[i] : 0, dst[i]);
}

} // namespace gdi
