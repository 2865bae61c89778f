// Giving a picture object its picture, driven by clicks and keys on the headless screen: pasting from
// the clipboard, the messages when that cannot be done, and leafing through the stored pictures.
// Set DRAVIK_PICTURE_CHOICE_PNG to a file name to keep a picture of the leafing dialog.
#include "runtime/cardfile/screen_fixture.h"
#include "runtime/pictures/pictures_fixture.h"

#include "platform/backend/headless.h"
#include "platform/kernel/global_memory.h"
#include "platform/user/clipboard.h"
#include "platform/user/dialog.h"
#include "platform/user/message_box.h"
#include "platform/user/user.h"
#include "platform/user/window_manager.h"
#include "platform/user/window_styles.h"
#include "runtime/designs/design_format.h"
#include "runtime/pictures/picture_choice.h"
#include "runtime/pictures/picture_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace pictures {
namespace {

using namespace cardfile;

// Each test opens a fresh cardfile and begins and ends with an empty clipboard, so clipboard data
// from one test cannot reach the next. A flow is driven by a script of steps that the screen's
// idle handler runs.
class PictureChoiceTest : public ScreenCardfileTest {
protected:
    void SetUp() override
    {
        ScreenCardfileTest::SetUp();
        // This is emptied before the cardfile opens, so a bitmap left by an earlier test cannot
        // make Paste succeed.
        empty_clipboard();
        m_handle = new_handle();
        // Every later call to choose and store_pictures works on this handle, and the test stops
        // here unless open returns 1.
        ASSERT_EQ(open(m_handle, 257, "C:\\PICS.CRD"), 1);
    }
    void TearDown() override
    {
        // Emptied again so that data a test put on the clipboard does not outlive it.
        empty_clipboard();
        ScreenCardfileTest::TearDown();
    }

    void* handle() const { return m_handle; }

    static void empty_clipboard()
    {
        // When the clipboard cannot be opened, nothing is emptied and the call returns without
        // complaint.
        if (OpenClipboard(0)) {
            EmptyClipboard();
            CloseClipboard();
        }
    }

    // Pictures of the given sizes, stored in the cardfile, each filled with its own colour.
    void store_pictures(const std::vector<std::pair<int16_t, int16_t>>& sizes)
    {
        for (size_t k = 0; k < sizes.size(); ++k) {
            // Each picture gets its colour from k, masked to 24 bits: k=0 gives 0x203040, k=1
            // gives 0x406080 and k=2 gives 0x6090C0.
            Dib d = Dib::blank(sizes[k].first, sizes[k].second, 24);
            for (int32_t y = 0; y < d.height; ++y)
                for (int32_t x = 0; x < d.width; ++x)
                    d.set_pixel(x, y, static_cast<uint32_t>(0x203040 * (k + 1)) & 0xFFFFFF);
            HandleView h(m_handle);
            auto added = add_picture(h, d);
            ASSERT_TRUE(added.ok());
            // This expects numbers 1, 2, 3 in order, so store_pictures must run before any other
            // picture is added to the cardfile.
            ASSERT_EQ(added.value(), k + 1);
        }
    }

    // Steps run one after the other while the flow waits for input; each answers true once it found
    // its window and acted.
    void script(std::vector<std::function<bool()>> steps)
    {
        m_steps = std::move(steps);
        m_next = 0;
        // The handler runs while the flow waits for input. It returns false when the current step
        // has not found its window yet or the script is done, so that step is tried again on the
        // next idle call. m_next therefore counts only steps that acted.
        screen().set_idle_handler([this]() {
            if (m_next >= m_steps.size())
                return false;
            if (!m_steps[m_next]())
                return false;
            ++m_next;
            return true;
        });
    }
    // Tests compare this with the script's length to confirm that every dialog the script expected
    // actually appeared.
    size_t steps_done() const { return m_next; }

    // Clicks the middle of a dialog item.
    void click_item(HWND dialog, int16_t id)
    {
        RECT r {};
        GetWindowRect(GetDlgItem(dialog, id), &r);
        // This is the centre of the item's screen rectangle. For example, left 100 and right 140
        // give x 120.
        screen().click(static_cast<int16_t>((r.left + r.right) / 2), static_cast<int16_t>((r.top + r.bottom) / 2));
    }
    // A step that clicks an item of the dialog with this caption.
    std::function<bool()> click(const char* caption, int16_t id)
    {
        return [this, caption, id]() {
            // "#32770" is the standard dialog class, so the lookup matches only a dialog with this
            // exact caption.
            HWND dialog = FindWindow("#32770", caption);
            if (!dialog)
                return false;
            click_item(dialog, id);
            return true;
        };
    }
    // A step that presses a key in the dialog with this caption, noting the texts of its items.
    std::function<bool()> key(const char* caption, uint8_t vk, std::vector<std::string>* texts = nullptr)
    {
        return [this, caption, vk, texts]() {
            HWND dialog = FindWindow("#32770", caption);
            if (!dialog)
                return false;
            // Children are read only when texts is given. Walking the siblings from the first
            // child collects the message text and the button labels alike.
            for (HWND c = GetWindow(dialog, GW_CHILD); texts && c; c = GetWindow(c, GW_HWNDNEXT)) {
                char text[200] {};
                GetWindowText(c, text, sizeof text);
                texts->push_back(text);
            }
            // The key is pressed after the texts are noted, since pressing it can close the
            // dialog.
            screen().key(vk);
            return true;
        };
    }

    uint16_t choose(uint32_t& variable, uint8_t object_flags = 0)
    {
        // A zero-filled object record of the design format's size, with only its flags byte set.
        std::array<uint8_t, cards::design::kObjectSize> object {};
        object[cards::design::object::kFlags] = object_flags;
        // The variable is passed by address so the flow can write the chosen picture number into
        // it. The tests expect it unchanged when the flow is cancelled.
        return ADD_CARD_IMAGE(0, nullptr, object.data(), &variable, m_handle);
    }

private:
    void* m_handle = nullptr;
    std::vector<std::function<bool()>> m_steps;
    size_t m_next = 0;
};

bool holds(const std::vector<std::string>& texts, const std::string& wanted)
{
    // Only a whole item text equal to wanted counts; a text that merely contains it does not.
    return std::find(texts.begin(), texts.end(), wanted) != texts.end();
}

TEST_F(PictureChoiceTest, PastingWhenTheClipboardHoldsOnlyTextSaysSoAndRetryReturnsToTheChoice)
{
    ASSERT_TRUE(OpenClipboard(0));
    HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 6);
    std::memcpy(GlobalLock(text), "6 13", 5);
    GlobalUnlock(text);
    // Only a text format is placed on the clipboard, so Paste finds no picture in it.
    SetClipboardData(CF_TEXT, text);
    CloseClipboard();

    std::vector<std::string> first, second;
    // Return on the error box is Retry and leads back to the choice dialog, where Paste is clicked
    // again; Escape then cancels. That makes four steps, and choose returns 0.
    script({ click("Choose Picture", kPaste), key("Picture Error", VK_RETURN, &first), // Retry
        click("Choose Picture", kPaste), key("Picture Error", VK_ESCAPE, &second) });  // Cancel
    uint32_t variable = 7;
    EXPECT_EQ(choose(variable), 0);
    EXPECT_EQ(steps_done(), 4u);
    EXPECT_EQ(variable, 7u);
    EXPECT_TRUE(holds(first, "The Clipboard doesn't contain any pictures to Paste.")) << first.size();
    EXPECT_TRUE(holds(second, "The Clipboard doesn't contain any pictures to Paste."));
    EXPECT_EQ(screen().last_beep(), MB_ICONSTOP);
    EXPECT_EQ(HandleView(handle()).picture_count(), 0u);
}

TEST_F(PictureChoiceTest, PastedBitmapBecomesTheCardfilesNextPictureWithItsPixels)
{
    // One picture is stored first, so the pasted bitmap must become picture 2.
    store_pictures({ { 4, 4 } });
    Canvas canvas(12, 6, 0x00FF00);
    HBITMAP bitmap = CreateBitmap(12, 6, 1, 24, nullptr);
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    BitBlt(dc, 0, 0, 12, 6, canvas.dc(), 0, 0, SRCCOPY);
    // COLORREF keeps red in its low byte, so this pixel reads back from the stored picture as
    // 0xFF0000.
    SetPixel(dc, 11, 5, 0x0000FF);
    SelectObject(dc, old);
    DeleteDC(dc);
    ASSERT_TRUE(OpenClipboard(0));
    SetClipboardData(CF_BITMAP, bitmap);
    CloseClipboard();

    script({ click("Choose Picture", kPaste) });
    uint32_t variable = 0;
    EXPECT_EQ(choose(variable), 1);
    EXPECT_EQ(variable, 2u);
    HandleView h(handle());
    auto dib = read_cardfile_picture(h, 2);
    ASSERT_TRUE(dib.ok());
    EXPECT_EQ(dib.value().width, 12);
    EXPECT_EQ(dib.value().height, 6);
    EXPECT_EQ(dib.value().pixel(0, 0), 0x00FF00u);
    EXPECT_EQ(dib.value().pixel(11, 5), 0xFF0000u);
}

TEST_F(PictureChoiceTest, ClipboardHeldOpenByAnotherWindowSaysItCannotBeOpened)
{
    // The test itself holds the clipboard open during the flow, so the flow's own open fails. It
    // is closed only after choose returns.
    ASSERT_TRUE(OpenClipboard(0));
    SetClipboardData(CF_BITMAP, CreateBitmap(4, 4, 1, 24, nullptr));
    std::vector<std::string> texts;
    script({ click("Choose Picture", kPaste), key("Picture Error", VK_ESCAPE, &texts) });
    uint32_t variable = 0;
    EXPECT_EQ(choose(variable), 0);
    CloseClipboard();
    EXPECT_TRUE(holds(texts, "The Windows Clipboard cannot be opened at this time."));
    EXPECT_EQ(variable, 0u);
    EXPECT_EQ(HandleView(handle()).picture_count(), 0u);
}

TEST_F(PictureChoiceTest, ChoosingAStoredPictureInACardfileWithoutPicturesBeepsAndChangesNothing)
{
    // With no stored pictures, the flow beeps once and never opens the leafing dialog, as the last
    // check confirms.
    script({ key("Choose Picture", VK_RETURN) }); // the default: Use Existing Picture
    uint32_t variable = 3;
    EXPECT_EQ(choose(variable), 0);
    EXPECT_EQ(steps_done(), 1u);
    EXPECT_EQ(variable, 3u);
    EXPECT_EQ(screen().beep_count(), 1);
    EXPECT_EQ(FindWindow("#32770", "Choose the Picture"), 0);
}

TEST_F(PictureChoiceTest, LeafingStopsAtTheFirstAndLastPictureAndAcceptPutsTheNumberInTheVariable)
{
    store_pictures({ { 20, 10 }, { 30, 50 }, { 40, 16 } });
    struct Case {
        uint32_t start;
        std::vector<int16_t> presses;
        uint32_t chosen;
    } cases[] = {
        { 1, { kPrevious }, 1 },                       // Previous on 1
        { 3, { kNext }, 3 },                           // Next on the last
        { 0, { kNext, kNext, kNext, kPrevious }, 2 },  // no picture yet: starts at 1
        { 2, { kLast, kPrevious, kFirst, kNext }, 2 }, // First and Last
    };
    // Each case runs a fresh choose over the same three pictures. Accept writes the shown number;
    // in the last case, Last gives 3, Previous 2, First 1 and Next 2.
    for (const Case& c : cases) {
        std::vector<std::function<bool()>> steps { click("Choose Picture", kUseExisting) };
        for (int16_t id : c.presses)
            steps.push_back(click("Choose the Picture", id));
        steps.push_back(click("Choose the Picture", kAccept));
        script(steps);
        uint32_t variable = c.start;
        EXPECT_EQ(choose(variable), 1) << c.start;
        EXPECT_EQ(variable, c.chosen) << c.start;
    }
    // No case beeps, so pressing Previous on the first picture or Next on the last is silent.
    EXPECT_EQ(screen().beep_count(), 0);
}

TEST_F(PictureChoiceTest, StoredOnlyObjectsLeafAtOnceAndThePreviewFitsTheLargestPicture)
{
    store_pictures({ { 20, 10 }, { 30, 50 }, { 40, 16 } });
    RECT preview {}, next {};
    script({ [&]() {
        HWND dialog = FindWindow("#32770", "Choose the Picture");
        if (!dialog)
            return false;
        GetWindowRect(GetDlgItem(dialog, kPreview), &preview);
        GetWindowRect(GetDlgItem(dialog, kNext), &next);
        if (const char* png = std::getenv("DRAVIK_PICTURE_CHOICE_PNG")) {
            EXPECT_TRUE(screen().save_png(png));
        }
        screen().key(VK_ESCAPE);
        return true;
    } });
    uint32_t variable = 2;
    // With this flag, the script's only step already finds the leafing dialog, so the choice
    // dialog is not shown first.
    EXPECT_EQ(choose(variable, cards::design::kFlag08), 0) << "Escape cancels";
    EXPECT_EQ(steps_done(), 1u);
    EXPECT_EQ(variable, 2u);
    // Width 40 comes from the 40x16 picture and height 50 from the 30x50 one, so the preview fits
    // the largest width and the largest height across all pictures, not the size of any single
    // picture.
    EXPECT_EQ(preview.right - preview.left, 40);
    EXPECT_EQ(preview.bottom - preview.top, 50);
    EXPECT_GT(next.left, preview.right) << "the buttons stand right of the preview";
}

} // namespace
} // namespace pictures
