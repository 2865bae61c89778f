// Pictures in cardfiles: adding them from bitmaps and from picture files, finding them again, copying
// them between cardfiles, and the pictures a new cardfile receives from its design.
#include "runtime/pictures/pictures_fixture.h"

#include "platform/coding.h"
#include "platform/kernel/dos_file_table.h"
#include "platform/kernel/fault_file_system.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/segments.h"
#include "runtime/cardfile/cardfile_io.h"
#include "runtime/cardfile/test_disks.h"
#include "runtime/pictures/design_pictures.h"
#include "runtime/pictures/picture_format.h"
#include "runtime/pictures/picture_source.h"
#include "runtime/pictures/picture_table.h"

#include <filesystem>
#include <fstream>
#include <map>

namespace pictures {
namespace {

using namespace cardfile;

class CardfilePictureTest : public CardfileTest {
protected:
    // Returns a fresh handle opened on path with flags 257. A failed open fails the test but does
    // not stop it, and the handle is returned either way.
    void* opened(const char* path)
    {
        void* h = new_handle();
        EXPECT_EQ(open(h, 257, path), 1);
        return h;
    }
    // Adds a picture through a picture file, as a program that keeps pictures in files does.
    uint32_t add_through_file(void* h, const Dib& dib)
    {
        // Writes the DIB to a scratch picture file, replacing any earlier one, and rewinds it,
        // since writing leaves the file at its end. The add then gets the length that
        // write_picture reported, or 0 if the write failed. The result is the picture's number in
        // the cardfile; the junk test below shows 0 for data that is not a picture.
        auto file = io::create("C:\\IN.PNT", io::Create::Replace);
        EXPECT_TRUE(file);
        auto length = write_picture(*file, dib);
        EXPECT_TRUE(length.ok());
        (void)kernel::dos_seek(*file, 0, kernel::SeekOrigin::Start);
        uint32_t number = ADD_CARDFILE_IMAGE(h, *file, length.ok() ? length.value() : 0);
        io::close(*file);
        return number;
    }
    // Picture k as a bitmap, through its descriptor, as the card display gets it.
    std::vector<uint32_t> picture_pixels(void* h, uint32_t k)
    {
        // A zeroed descriptor that GET_CARDFILE_PCID fills in. Its width and height, at
        // kSourceWidth and kSourceHeight, later size the pixel read.
        std::array<uint8_t, kDescriptorSize> d {};
        EXPECT_EQ(GET_CARDFILE_PCID(h, k, d.data()), 1);
        // The memory DC is needed only while GET_IMG_BITMAP builds the bitmap. It is deleted
        // before the bitmap is read, and the bitmap is freed once its pixels are copied out.
        HDC dc = CreateCompatibleDC(0);
        HBITMAP bitmap = GET_IMG_BITMAP(dc, d.data());
        DeleteDC(dc);
        EXPECT_NE(bitmap, 0);
        auto pixels = bitmap_pixels(
            bitmap, coding::get_u16(d.data() + kSourceWidth), coding::get_u16(d.data() + kSourceHeight));
        DeleteObject(bitmap);
        return pixels;
    }
    // Reads a file from the host directory, as host_bytes does.
    std::vector<uint8_t> companion_bytes(const char* name) { return host_bytes(name); }
};

// Adding to a cardfile with no pictures puts picture 1 where the cardfile's picture table was. The
// table then moves past the new block, and the side file GAMES.~CT records the old table offset
// between two sentinels.
TEST_F(CardfilePictureTest, FirstPictureIsNumberOneBetweenTheSentinels)
{
    void* h = opened("C:\\GAMES.CRD");
    const uint32_t table_offset = HandleView(h).table_offset();
    // The canvas is filled with 0x0000FF, and picture_pixels is expected to give it back as
    // 0xFF0000. So the two order their colour bytes oppositely.
    Canvas canvas(16, 8, 0x0000FF);
    uint32_t number = 0;
    HBITMAP bitmap = CreateBitmap(16, 8, 1, 24, nullptr);
    HDC dc = CreateCompatibleDC(0);
    // The bitmap is selected only while the canvas is copied into it. It is deselected before the
    // add, because GetDIBits needs a bitmap that no DC holds.
    HGDIOBJ old = SelectObject(dc, bitmap);
    BitBlt(dc, 0, 0, 16, 8, canvas.dc(), 0, 0, SRCCOPY);
    SelectObject(dc, old);
    ASSERT_EQ(ADD_CARDFILE_BITMAP(dc, h, bitmap, &number), 1);
    EXPECT_EQ(number, 1u);
    // The picture's file offset equals the table offset from before the add, so the block was
    // written over the old table position.
    EXPECT_EQ(GET_CARDFILE_IMAGE_FPTR(h, 1), table_offset);

    auto table = host_bytes("GAMES.~CT");
    ASSERT_GE(table.size(), 12u);
    EXPECT_EQ(coding::get_u32(table.data()), kSentinel);
    EXPECT_EQ(coding::get_u32(table.data() + 4), table_offset);
    EXPECT_EQ(coding::get_u32(table.data() + 8), kSentinel);
    // The block: its length dword, then the picture.
    auto file = host_bytes("GAMES.CRD");
    // The block's first dword is its length. The table offset grows by exactly that much, so the
    // table follows straight after the block.
    uint32_t block = coding::get_u32(file.data() + table_offset);
    EXPECT_EQ(HandleView(h).table_offset(), table_offset + block);
    // The picture itself starts 4 bytes into the block, after the length dword, with kMark
    // followed by the bit-count field, which is 24 here.
    EXPECT_EQ(coding::get_u16(file.data() + table_offset + 4), kMark);
    EXPECT_EQ(coding::get_u16(file.data() + table_offset + 4 + kBitsField), 24);

    // The picture survives closing: the cardfile's own table area holds its offset then.
    EXPECT_EQ(op(CLOSE_CARDFILE, h), 1);
    // Reopening reads the count and the picture back from the file, not from anything the first
    // handle held.
    h = opened("C:\\GAMES.CRD");
    EXPECT_EQ(HandleView(h).picture_count(), 1u);
    EXPECT_EQ(picture_pixels(h, 1), std::vector<uint32_t>(16 * 8, 0xFF0000));
    DeleteObject(bitmap);
    DeleteDC(dc);
}

// Pictures at each supported bit count, added through picture files, come back pixel for pixel and
// with identical packed rows. Bitmaps added from the screen keep 1 bit when monochrome and 24
// otherwise.
TEST_F(CardfilePictureTest, PicturesOfEveryBitCountComeBackWithExactPixels)
{
    void* h = opened("C:\\GAMES.CRD");
    // The card is written before any picture, so the four pictures land after it. The check
    // further down shows the card survives them.
    ASSERT_EQ(add(h, 1, "a card first"), 1); // pictures share the record area with cards
    // The numbers follow the order of adding, 1 through 4, because each add takes the next free
    // number.
    uint32_t expected = 1;
    for (uint16_t bits : std::initializer_list<uint16_t> { 1, 4, 8, 24 }) {
        SCOPED_TRACE(bits);
        Dib dib = patterned(29, 17, bits);
        ASSERT_EQ(add_through_file(h, dib), expected++);
        EXPECT_EQ(picture_pixels(h, expected - 1), dib_pixels(dib));
        HandleView v(h);
        // Comparing the raw rows, not just the pixels, shows that the stored picture keeps its own
        // bit count and row padding.
        auto back = read_cardfile_picture(v, expected - 1);
        ASSERT_TRUE(back.ok());
        EXPECT_EQ(back.value().rows, dib.rows);
    }
    // The card is still there, and the picture count went into the header.
    ASSERT_EQ(go(h, 3), 1);
    ASSERT_EQ(op(RETRIEVE_CARD, h), 1);
    EXPECT_EQ(m_card.get_name(), "a card first");
    // header_u32 reads the count from the file on the host, so it checks what was written to disk,
    // not what the handle holds.
    EXPECT_EQ(header_u32("GAMES.CRD", kHeaderPictureCount), 4u);

    // Bitmaps go in as the screen holds them: monochrome ones at 1 bit, colour ones at 24.
    HDC dc = CreateCompatibleDC(0);
    // For depth 1 the DIB is marked monochrome with a black-and-white table, so bitmap_of makes a
    // 1-plane, 1-bit bitmap. dib_of_bitmap maps planes × bits of 1 to 1 and 24 to 24, which is the
    // bit count checked below.
    for (uint16_t depth : std::initializer_list<uint16_t> { 1, 24 }) {
        Dib dib = patterned(21, 9, depth);
        if (depth == 1) {
            dib.monochrome = true;
            dib.colours = { 0, 0xFFFFFF };
        }
        HBITMAP bitmap = bitmap_of(dc, dib);
        uint32_t number = 0;
        ASSERT_EQ(ADD_CARDFILE_BITMAP(dc, h, bitmap, &number), 1);
        HandleView v(h);
        auto again = read_cardfile_picture(v, number);
        ASSERT_TRUE(again.ok());
        EXPECT_EQ(again.value().bits, depth);
        // The comparison is against the bitmap's own pixels, because the add takes what the bitmap
        // holds.
        EXPECT_EQ(picture_pixels(h, number), bitmap_pixels(bitmap, 21, 9));
        DeleteObject(bitmap);
    }
    DeleteDC(dc);
}

// Picture numbers 0 and above the count find nothing, as does a handle that was never opened. The
// descriptor of a real picture points at the cardfile's own DOS file.
TEST_F(CardfilePictureTest, NumbersOutsideTheTableFindNothing)
{
    void* h = opened("C:\\GAMES.CRD");
    std::array<uint8_t, kDescriptorSize> d {};
    EXPECT_EQ(GET_CARDFILE_PCID(h, 1, d.data()), 0);
    // Before this add, number 1 found nothing. After it, only 1 is valid.
    ASSERT_EQ(add_through_file(h, patterned(5, 5, 8)), 1u);
    EXPECT_EQ(GET_CARDFILE_PCID(h, 0, d.data()), 0);
    EXPECT_EQ(GET_CARDFILE_PCID(h, 2, d.data()), 0);
    ASSERT_EQ(GET_CARDFILE_PCID(h, 1, d.data()), 1);
    EXPECT_EQ(d[kSourceKind], kSourceFile);
    EXPECT_EQ(coding::get_u16(d.data() + kSourceVariant), kVariantColour);
    EXPECT_EQ(coding::get_u16(d.data() + kSourceShownWidth), 5);
    EXPECT_EQ(coding::get_u16(d.data() + kSourceBits), 8);
    // The handle field is the cardfile's DOS file, so the picture is read straight from the
    // cardfile.
    EXPECT_EQ(coding::get_u16(d.data() + kSourceHandle), HandleView(h).file());
    // The cardfile is left at the picture data.
    auto here = kernel::dos_seek(HandleView(h).file(), 0, kernel::SeekOrigin::Current);
    // The + 4 skips the block's length dword, matching the layout checked in the first test.
    EXPECT_EQ(*here, GET_CARDFILE_IMAGE_FPTR(h, 1) + 4);
    // Data that is not a picture is not added.
    make_file("JUNK.PNT", std::string(400, 'x'));
    auto junk = io::open_shared("C:\\JUNK.PNT");
    EXPECT_EQ(ADD_CARDFILE_IMAGE(h, *junk, 400), 0u);
    EXPECT_EQ(HandleView(h).picture_count(), 1u);
    void* closed = new_handle();
    EXPECT_EQ(GET_CARDFILE_PCID(closed, 1, d.data()), 0);
}

// The target already holds picture 1, so source picture 2 becomes target picture 2. The source
// keeps both of its pictures. Source number 3 does not exist, so that copy fails and the target is
// unchanged.
TEST_F(CardfilePictureTest, PictureCopiedIntoAnotherCardfileGetsItsNextNumber)
{
    void* source = opened("C:\\SOURCE.CRD");
    void* target = opened("D:\\TARGET.CRD");
    Dib first = patterned(11, 7, 4), second = patterned(40, 30, 8);
    ASSERT_EQ(add_through_file(source, first), 1u);
    ASSERT_EQ(add_through_file(source, second), 2u);
    ASSERT_EQ(add_through_file(target, patterned(3, 3, 24)), 1u);
    uint32_t from = 2, to = 0;
    ASSERT_EQ(TRANSFER_CARD_IMAGE(target, source, &from, &to), 1);
    EXPECT_EQ(to, 2u);
    EXPECT_EQ(picture_pixels(target, 2), dib_pixels(second));
    EXPECT_EQ(HandleView(source).picture_count(), 2u);
    from = 3;
    EXPECT_EQ(TRANSFER_CARD_IMAGE(target, source, &from, &to), 0);
    EXPECT_EQ(HandleView(target).picture_count(), 2u);
}

TEST_F(CardfilePictureTest, NewCardfileReceivesTheDesignsPictures)
{
    // A design whose display picture carries its picture in memory, to be copied into new cardfiles.
    cards::DesignBuilder b("Pics");
    b.add_number(4, "Num");
    b.add_display_picture({ 10, 10, 29, 17 }, 0);
    void* card = b.build_in_block();
    Dib dib = patterned(29, 17, 8);
    auto file = io::create("C:\\SRC.PNT", io::Create::Replace);
    auto length = write_picture(*file, dib);
    io::close(*file);
    ASSERT_TRUE(length.ok());
    auto bytes = host_bytes("SRC.PNT");
    // The picture file's bytes are copied into a TAVALLOC block. Its far address becomes the
    // descriptor's source, with kind kSourceMemory, and the block is freed only after every open
    // below has used it.
    auto* block = static_cast<uint8_t*>(TAVALLOC(static_cast<uint32_t>(bytes.size())));
    std::copy(bytes.begin(), bytes.end(), block);
    auto design = *cards::CardDesign::of(card);
    cards::DisplayEntry entry = design.display_entries().at(0);
    // Type kEntryCopiedPicture (2) makes transfer_design_pictures copy this entry into every new
    // cardfile. d points into the design in memory, so the address change further down affects the
    // later opens.
    entry.bytes()[0] = kEntryCopiedPicture;
    uint8_t* d = entry.bytes() + cards::design::display::kImage;
    d[kSourceKind] = kSourceMemory;
    coding::put_u32(d + kSourceAddress, kernel::far_of(block));
    coding::put_u32(d + kSourceLengthField, length.value());

    void* h = new_handle();
    ASSERT_EQ(open(h, 257, "C:\\PICS.CRD", card), 1);
    EXPECT_EQ(HandleView(h).picture_count(), 1u);
    EXPECT_EQ(picture_pixels(h, 1), dib_pixels(dib));
    // The stored design names picture 1 as living in the cardfile; the program's design is unchanged.
    auto stored = host_bytes("PICS.CRD");
    // This is the same position that transfer_design_pictures patches: kDesignOffset plus the
    // entry's design offset.
    uint32_t at = kDesignOffset + entry.design_offset();
    EXPECT_EQ(coding::get_u32(stored.data() + at + cards::design::display::kPictureNumber), 1u);
    EXPECT_EQ(stored[at + cards::design::display::kImage + kSourceKind], kSourceCardfile);
    EXPECT_EQ(coding::get_u16(stored.data() + at + cards::design::display::kImage + kSourceLengthField), kInCardfile);
    // The patch goes only to the file, so the in-memory entry still carries picture number 0.
    EXPECT_EQ(coding::get_u32(entry.bytes() + cards::design::display::kPictureNumber), 0u);

    // Without pictures when asked; and a picture that cannot be read fails the creation as a full disk.
    void* bare = new_handle();
    ASSERT_EQ(open(bare, 0x0400 | 3, "C:\\BARE.CRD", card), 1);
    EXPECT_EQ(HandleView(bare).picture_count(), 0u);
    // A zero address leaves nothing to read. The open then returns 3 without leaving BROKEN.CRD on
    // the host. Flags 3 alone still copy pictures; the bare open differs only by 0x0400.
    coding::put_u32(d + kSourceAddress, 0);
    void* broken = new_handle();
    EXPECT_EQ(open(broken, 3, "C:\\BROKEN.CRD", card), 3);
    EXPECT_FALSE(host_exists("BROKEN.CRD"));
    TAVDEALLOC(block);
}

// A picture variable holds a far pointer to the handle and a picture number, and is drawn from
// that cardfile.
TEST_F(CardfilePictureTest, PictureVariableIsDrawnFromItsCardfile)
{
    void* h = opened("C:\\GAMES.CRD");
    Dib dib = patterned(6, 4, 24);
    ASSERT_EQ(add_through_file(h, dib), 1u);
    std::array<uint8_t, kVariableSize> variable {};
    variable[kVariableKind] = kVariableInCardfile;
    coding::put_u32(variable.data() + kVariableCardfile, kernel::far_of(h));
    coding::put_u32(variable.data() + kVariableValue, 1);
    Canvas canvas(10, 10);
    // Although the target box is 100×100, the picture is drawn at its own 6×4 size from (2,3).
    // Picture pixel (5,3) lands at (7,6), and (8,6) keeps the canvas's white.
    DISPLAY_IMAGE_VAR(0, canvas.dc(), variable.data(), 2, 3, 100, 100);
    EXPECT_EQ(canvas.rgb(2, 3), dib.pixel(0, 0));
    EXPECT_EQ(canvas.rgb(7, 6), dib.pixel(5, 3));
    EXPECT_EQ(canvas.rgb(8, 6), 0xFFFFFFu);
    // Picture number 0 and kind 0 draw nothing.
    Canvas blank(10, 10);
    coding::put_u32(variable.data() + kVariableValue, 0);
    DISPLAY_IMAGE_VAR(0, blank.dc(), variable.data(), 0, 0, 10, 10);
    variable[kVariableKind] = kNoPicture;
    coding::put_u32(variable.data() + kVariableValue, 1);
    DISPLAY_IMAGE_VAR(0, blank.dc(), variable.data(), 0, 0, 10, 10);
    EXPECT_EQ(blank.rgb(0, 0), 0xFFFFFFu);
}

// Neither a disk filling mid-picture nor a lock that cannot be had changes the count, the table
// offset or the header count. A later add then succeeds at the original table offset.
TEST_F(CardfilePictureTest, FailedAddLeavesThePictureCountAndTable)
{
    void* h = new_handle();
    ASSERT_EQ(open(h, 0x0200 | 1, "C:\\GAMES.CRD"), 1); // shared: locks are taken
    HandleView v(h);
    const uint32_t table_offset = v.table_offset();
    Dib dib = patterned(40, 30, 24);
    // The faulty file system acts only inside each ScopedFileSystem block.
    kernel::FaultFileSystem faults;
    {
        // The disk fills in the middle of the picture.
        kernel::FaultPlan plan;
        // The disk fills after 1500 bytes. A 40×30 picture at 24 bits has 3600 bytes of pixels, so
        // the write stops inside the picture.
        plan.disk_full_after_bytes = 1500;
        faults.set_plan(plan);
        kernel::ScopedFileSystem scope(faults);
        auto added = add_picture(v, dib);
        ASSERT_FALSE(added.ok());
        EXPECT_EQ(added.status().error(), kernel::DosError::DiskFull);
    }
    {
        // The write lock cannot be had.
        kernel::FaultPlan plan;
        // Lock attempts fail with EAGAIN. The retry count is cut to 3 so the add gives up quickly,
        // then restored to 8192 once the faults are gone.
        plan.locks = kernel::FaultTrigger { 1, 100000, EAGAIN };
        faults.set_plan(plan);
        SET_LOCK_RETRY_COUNT(3);
        kernel::ScopedFileSystem scope(faults);
        auto added = add_picture(v, dib);
        ASSERT_FALSE(added.ok());
        EXPECT_EQ(added.status().operation(), tav::Operation::Lock);
    }
    SET_LOCK_RETRY_COUNT(8192);
    EXPECT_EQ(v.picture_count(), 0u);
    EXPECT_EQ(v.table_offset(), table_offset);
    EXPECT_EQ(header_u32("GAMES.CRD", kHeaderPictureCount), 0u);
    // Number 1 at the old table offset shows that the failed adds used up neither a number nor
    // file space.
    auto added = add_picture(v, dib);
    ASSERT_TRUE(added.ok());
    EXPECT_EQ(added.value(), 1u);
    EXPECT_EQ(GET_CARDFILE_IMAGE_FPTR(h, 1), table_offset);
    EXPECT_EQ(picture_pixels(h, 1), dib_pixels(dib));
}

// A program killed after any write of an add (or in the middle of one) leaves a cardfile whose next
// opener finds the picture wholly added or not at all, and which opens again after it is closed.
TEST_F(CardfilePictureTest, AddStoppedAfterAnyWriteIsWhollyDoneOrUndone)
{
    // One open and close gives the base bytes. Every run restores them and deletes the side files,
    // so every run starts from the same cardfile.
    ASSERT_EQ(op(CLOSE_CARDFILE, opened("C:\\GAMES.CRD")), 1);
    const auto base = host_bytes("GAMES.CRD");
    Dib dib = patterned(40, 30, 24);
    std::map<uint32_t, int> outcomes; // picture count seen by the next opener
    // Runs without torn stop cleanly after write k. Torn runs cut write k partway. k rises until
    // the add runs to its end without being stopped.
    for (bool torn : { false, true }) {
        for (uint32_t k = 0;; ++k) {
            // Caps the runs at 200, so an add that never gets past the stopping disk fails the
            // test instead of looping forever.
            ASSERT_LT(k, 200u) << "the add never ran to its end";
            std::string context = std::string(torn ? "torn, " : "") + "stopped after write " + std::to_string(k);
            std::error_code ignored;
            std::filesystem::remove(host("GAMES.~CT"), ignored);
            std::filesystem::remove(host("GAMES.~CJ"), ignored);
            std::ofstream(host("GAMES.CRD"), std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(base.data()), static_cast<std::streamsize>(base.size()));
            void* h = new_handle();
            ASSERT_EQ(open(h, 0x0201, "C:\\GAMES.CRD"), 1) << context;
            bool added = false, stopped = false;
            {
                StoppingDisk disk(k, torn);
                kernel::ScopedFileSystem scope(disk);
                HandleView v(h);
                added = add_picture(v, dib).ok();
                stopped = disk.stopped();
            }
            // Killed: the system closes its files, nothing else happens.
            HandleView dead(h);
            (void)kernel::dos_close(dead.table_file());
            (void)kernel::dos_close(dead.file());
            // After the raw closes, the handle is marked closed so it no longer names the closed
            // files.
            dead.set_file(static_cast<HFILE>(kClosedFile));
            dead.set_table_file(static_cast<HFILE>(kClosedFile));

            // The next opener sees 0 or 1 pictures, must see 1 whenever the add reported success,
            // and any picture it sees must be pixel-exact.
            void* next = new_handle();
            ASSERT_EQ(open(next, 0x0201, "C:\\GAMES.CRD"), 1) << context;
            uint32_t count = HandleView(next).picture_count();
            outcomes[count]++;
            EXPECT_TRUE(count == 0 || count == 1) << context;
            if (added) {
                EXPECT_EQ(count, 1u) << context;
            }
            if (count == 1) {
                EXPECT_EQ(picture_pixels(next, 1), dib_pixels(dib)) << context;
            }
            // Closing must leave no GAMES.~CJ journal, and a reopen must find the same count.
            EXPECT_EQ(op(CLOSE_CARDFILE, next), 1) << context;
            EXPECT_FALSE(host_exists("GAMES.~CJ")) << context;
            ASSERT_EQ(open(next, 0x0201, "C:\\GAMES.CRD"), 1) << context;
            EXPECT_EQ(HandleView(next).picture_count(), count) << context;
            EXPECT_EQ(op(CLOSE_CARDFILE, next), 1) << context;
            // The first k where the disk did not stop the add ends the loop, and that add must
            // have succeeded.
            if (!stopped) {
                EXPECT_TRUE(added) << context;
                break;
            }
        }
    }
    // Both outcomes must occur, so some stop points undo the add and some complete it.
    EXPECT_GT(outcomes[0], 0);
    EXPECT_GT(outcomes[1], 0);
}

TEST_F(CardfilePictureTest, StoredDesignLosesTheHandlesOfAnotherRun)
{
    cards::DesignBuilder b("Pics");
    b.add_number(4, "Num");
    b.add_display_picture({ 0, 0, 10, 10 }, 0);
    b.add_display_picture({ 0, 20, 10, 10 }, 0);
    void* card = b.build_in_block();
    auto entries = cards::CardDesign::of(card)->display_entries();
    // Entry 0 is given a bitmap source with handle 0x1234. Entry 1 is given a picture in the
    // cardfile with 0x0042 in its handle field. The 0x0400 flag keeps the open from copying either
    // one into the cardfile.
    uint8_t* bitmap_source = entries.at(0).bytes() + cards::design::display::kImage;
    uint8_t* resource_source = entries.at(1).bytes() + cards::design::display::kImage;
    bitmap_source[kSourceKind] = kSourceBitmap;
    coding::put_u16(bitmap_source + kSourceHandle, 0x1234);
    resource_source[kSourceKind] = kSourceCardfile;
    coding::put_u16(resource_source + kSourceLengthField, kInCardfile);
    coding::put_u16(resource_source + kSourceHandle, 0x0042);
    void* h = new_handle();
    ASSERT_EQ(open(h, 0x0400 | 3, "C:\\PICS.CRD", card), 1);
    ASSERT_EQ(op(CLOSE_CARDFILE, h), 1);

    auto* unknown = static_cast<uint8_t*>(TAVALLOC(0x30));
    unknown[1] = 0x10; // an unknown card
    unknown[4] = 0x26;
    void* again = new_handle();
    // The blank block receives the design stored in PICS.CRD, which CardDesign::resolve then reads
    // back.
    ASSERT_EQ(open(again, 5, "C:\\PICS.CRD", unknown), 1);
    auto loaded = cards::CardDesign::resolve(unknown);
    ASSERT_TRUE(loaded);
    auto stored = loaded->display_entries();
    // The bitmap handle comes back as 0, while entry 1's picture number stays at 0x42.
    EXPECT_EQ(coding::get_u16(stored.at(0).bytes() + cards::design::display::kImage + kSourceHandle), 0);
    // A picture number in the cardfile is no handle and stays.
    EXPECT_EQ(coding::get_u16(stored.at(1).bytes() + cards::design::display::kImage + kSourceHandle), 0x42);
    ASSERT_EQ(op(CLOSE_CARDFILE, again), 1);
    TAVDEALLOC(unknown);
}

TEST_F(CardfilePictureTest, NewCardfileReceivesTheProgramsBitmapResources)
{
    // The program carries a 4-bit picture as a bitmap resource; a design shows it (entry type 1,
    // source 1), and a new cardfile keeps its own copy.
    static const Dib dib = patterned(13, 9, 4);
    // The packed resource is an info header and colour table from bitmap_info, followed by the
    // DIB's rows.
    static const std::vector<uint8_t> packed = [] {
        std::vector<uint8_t> p = bitmap_info(dib);
        p.insert(p.end(), dib.rows.begin(), dib.rows.end());
        return p;
    }();
    // Registers bitmap resource 300 with the program. The instance is reset to 0 at the end so
    // later tests see no program.
    static const kernel::ResourceEntry resources[]
        = { { kernel::RT_BITMAP, 300, packed.data(), static_cast<uint32_t>(packed.size()) } };
    static const kernel::ModuleInfo module { "PICPROG", nullptr, 0, resources, 1 };
    set_program_instance(kernel::register_module(module, "PICPROG.EXE"));

    cards::DesignBuilder b("Pics");
    b.add_number(4, "Num");
    b.add_display_picture({ 0, 0, 13, 9 }, 0);
    void* card = b.build_in_block();
    cards::DisplayEntry entry = cards::CardDesign::of(card)->display_entries().at(0);
    uint8_t* d = entry.bytes() + cards::design::display::kImage;
    // For a resource source, the handle field carries the resource id and the length field carries
    // the packed size.
    d[kSourceKind] = kSourceResource;
    coding::put_u16(d + kSourceHandle, 300);
    coding::put_u32(d + kSourceLengthField, static_cast<uint32_t>(packed.size()));

    // Drawn from the resource while there is no cardfile.
    Canvas canvas(20, 20);
    // Drawn at (1,1), picture pixel (12,8) lands at (13,9).
    DISPLAY_IMAGE(0, canvas.dc(), d, 1, 1, 13, 9);
    EXPECT_EQ(canvas.rgb(1, 1), dib.pixel(0, 0));
    EXPECT_EQ(canvas.rgb(13, 9), dib.pixel(12, 8));

    void* h = new_handle();
    ASSERT_EQ(open(h, 3, "C:\\PICS.CRD", card), 1);
    ASSERT_EQ(HandleView(h).picture_count(), 1u);
    HandleView v(h);
    auto back = read_cardfile_picture(v, 1);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value().bits, 4);
    EXPECT_EQ(back.value().rows, dib.rows);
    // A resource the program does not have fails the creation.
    coding::put_u16(d + kSourceHandle, 301);
    void* missing = new_handle();
    EXPECT_EQ(open(missing, 3, "C:\\NONE.CRD", card), 3);
    set_program_instance(0);
}

TEST_F(CardfilePictureTest, PictureSourceAssignedToAVariableGoesIntoTheCardfile)
{
    void* h = opened("C:\\GAMES.CRD");
    // One picture is added first, so the assigned picture must become number 2.
    ASSERT_EQ(add_through_file(h, patterned(4, 4, 1)), 1u);
    Dib dib = patterned(12, 8, 8);
    auto file = io::create("C:\\SRC.PNT", io::Create::Replace);
    ASSERT_TRUE(write_picture(*file, dib).ok());
    (void)kernel::dos_seek(*file, 0, kernel::SeekOrigin::Start);
    std::array<uint8_t, kDescriptorSize> d {};
    d[kSourceKind] = kSourceFile;
    coding::put_u16(d.data() + kSourceHandle, static_cast<uint16_t>(*file));
    // The length field exceeds what write_picture wrote, and the assignment still succeeds.
    coding::put_u32(d.data() + kSourceLengthField, 100000);
    uint32_t variable = 0;
    HDC dc = CreateCompatibleDC(0);
    // The assignment adds the file's picture to the cardfile and stores its number in the
    // variable. A second assignment with the same descriptor returns 0 and leaves the variable
    // unchanged.
    ASSERT_EQ(ASSIGN_FONT_IMG_VAR(dc, h, d.data(), &variable), 1);
    EXPECT_EQ(variable, 2u);
    EXPECT_EQ(picture_pixels(h, 2), dib_pixels(dib));
    // A source with nothing behind it leaves the variable alone.
    EXPECT_EQ(ASSIGN_FONT_IMG_VAR(dc, h, d.data(), &variable), 0);
    EXPECT_EQ(variable, 2u);
    DeleteDC(dc);
    io::close(*file);
}

} // namespace
} // namespace pictures
