#include "platform/kernel/dos_file_table.h"

#include "platform/kernel/dos_attributes.h"
#include "platform/kernel/dos_file_api.h"
#include "platform/kernel/dos_test_drive.h"
#include "platform/kernel/file_system_host.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

using namespace kernel;

// An empty subclass that gives these tests the DosTestDrive setup under their own suite name.
class DosFileTable : public DosTestDrive { };

namespace {

DosOpenMode mode(DosAccess access, DosShare share) { return DosOpenMode { access, share }; }

} // namespace

// Trace: 10 bytes are written, and End - 4 gives position 6, so the 16-byte read returns only
// "6789". Start + 2 then Current + 3 leaves position 5. Current - 6 would give -1, so it is
// refused and the position stays 5. The truncate then cuts the file to "01234". The second close
// finds an empty slot.
TEST_F(DosFileTable, CreateWriteSeekReadRoundTrip)
{
    auto file = dos_create("C:\\DATA.BIN", 0);
    ASSERT_TRUE(file.ok()) << file.code();
    EXPECT_GE(*file, kFirstFileHandle);
    EXPECT_EQ(*dos_write(*file, "0123456789", 10), 10u);
    EXPECT_EQ(*dos_write(*file, "", 0), 0u);
    EXPECT_EQ(*dos_file_length(*file), 10u) << "writing nothing cuts nothing";
    EXPECT_EQ(*dos_seek(*file, -4, SeekOrigin::End), 6u);
    char buffer[16] = {};
    EXPECT_EQ(*dos_read(*file, buffer, sizeof buffer), 4u) << "short only at the end";
    EXPECT_STREQ(buffer, "6789");
    EXPECT_EQ(*dos_seek(*file, 2, SeekOrigin::Start), 2u);
    EXPECT_EQ(*dos_seek(*file, 3, SeekOrigin::Current), 5u);
    EXPECT_EQ(dos_seek(*file, -6, SeekOrigin::Current).error(), DosError::NegativeSeek);
    ASSERT_TRUE(dos_truncate(*file).ok());
    EXPECT_EQ(*dos_file_length(*file), 5u);
    ASSERT_TRUE(dos_commit(*file).ok());
    ASSERT_TRUE(dos_close(*file).ok());
    EXPECT_EQ(file_text("DATA.BIN"), "01234");
    EXPECT_EQ(dos_close(*file).error(), DosError::InvalidHandle);
}

TEST_F(DosFileTable, OpenRefusalsCarryTheirDosCodes)
{
    make_file("plain.txt", "abc");
    make_file("sub/inner.txt", "x");
    ASSERT_TRUE(dos_set_attributes("C:\\plain.txt", kDosReadOnly).ok());
    const DosOpenMode read = mode(DosAccess::Read, DosShare::DenyNone);
    const DosOpenMode write = mode(DosAccess::Write, DosShare::DenyNone);
    struct Case {
        const char* path;
        DosOpenMode mode;
        DosError error;
    } cases[] = {
        { "C:\\missing.txt", read, DosError::FileNotFound }, { "C:\\nodir\\inner.txt", read, DosError::PathNotFound },
        { "C:\\sub", read, DosError::AccessDenied },
        { "C:\\plain.txt", write, DosError::AccessDenied }, // read-only, even for a privileged user
    };
    // Each refusal must appear both as the result and as the last DOS error.
    for (const auto& c : cases) {
        auto file = dos_open(c.path, c.mode);
        EXPECT_EQ(file.error(), c.error) << c.path;
        EXPECT_EQ(last_dos_error(), c.error) << c.path;
    }
    // The same file opens by its upper-case name once the access is read.
    EXPECT_TRUE(dos_open("C:\\PLAIN.TXT", read).ok());
    // 0x03 asks for access 3, and 0x50 for sharing mode 5. Neither is defined by DOS.
    EXPECT_EQ(open_mode_of_byte(0x03).error(), DosError::InvalidAccess);
    EXPECT_EQ(open_mode_of_byte(0x50).error(), DosError::InvalidAccess);
    EXPECT_EQ(dos_create("C:\\plain.txt", 0).error(), DosError::AccessDenied);
    EXPECT_EQ(dos_create("C:\\nodir\\x.txt", 0).error(), DosError::PathNotFound);
    // New reports FileExists before any other check.
    EXPECT_EQ(dos_create("C:\\sub\\inner.txt", 0, CreateMode::New).error(), DosError::FileExists);
}

TEST_F(DosFileTable, HandlesEnforceTheirAccess)
{
    make_file("data.txt", "abc");
    // Both opens succeed because each denies nothing to the other.
    auto reader = dos_open("C:\\data.txt", mode(DosAccess::Read, DosShare::DenyNone));
    auto writer = dos_open("C:\\data.txt", mode(DosAccess::Write, DosShare::DenyNone));
    ASSERT_TRUE(reader.ok() && writer.ok());
    char c;
    EXPECT_EQ(dos_write(*reader, "x", 1).error(), DosError::AccessDenied);
    EXPECT_EQ(dos_read(*writer, &c, 1).error(), DosError::AccessDenied);
    // Handle 3 is reserved, and handle 200 is in range but empty. Both reach InvalidHandle.
    EXPECT_EQ(dos_read(3, &c, 1).error(), DosError::InvalidHandle) << "handles 0-4 are reserved";
    EXPECT_EQ(dos_read(200, &c, 1).error(), DosError::InvalidHandle);
}

TEST_F(DosFileTable, SharingModesBetweenHandlesOfOneProgram)
{
    make_file("shared.crd", "cards");
    using A = DosAccess;
    using S = DosShare;
    struct Case {
        DosOpenMode first;
        DosOpenMode second;
        // Each case opens the first mode, then tries the second. Both handles are closed at the
        // end so the next case starts with no open handles. For example, Read/DenyAll followed by
        // Read/DenyNone is refused because the first open denies reading. ReadWrite/Compatibility
        // followed by Read/DenyWrite is refused because the new open would deny a write that the
        // first already has.
        bool second_opens;
    } cases[] = {
        { mode(A::ReadWrite, S::DenyNone), mode(A::ReadWrite, S::DenyNone), true },
        { mode(A::ReadWrite, S::Compatibility), mode(A::ReadWrite, S::Compatibility), true },
        { mode(A::ReadWrite, S::Compatibility), mode(A::Read, S::DenyNone), true },
        { mode(A::Read, S::DenyAll), mode(A::Read, S::DenyNone), false },
        { mode(A::Read, S::DenyNone), mode(A::Read, S::DenyAll), false },
        { mode(A::Read, S::DenyWrite), mode(A::Read, S::DenyWrite), true },
        { mode(A::Read, S::DenyWrite), mode(A::Write, S::DenyNone), false },
        { mode(A::ReadWrite, S::DenyNone), mode(A::Read, S::DenyWrite), false },
        { mode(A::Write, S::DenyRead), mode(A::Write, S::DenyNone), true },
        { mode(A::Write, S::DenyRead), mode(A::Read, S::DenyNone), false },
        { mode(A::Read, S::DenyNone), mode(A::Write, S::DenyRead), false },
        { mode(A::Read, S::DenyNone), mode(A::Read, S::DenyWrite), true },
        { mode(A::ReadWrite, S::Compatibility), mode(A::Read, S::DenyWrite), false },
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        auto first = dos_open("C:\\SHARED.CRD", c.first);
        ASSERT_TRUE(first.ok()) << "case " << i;
        auto second = dos_open("C:\\shared.crd", c.second);
        EXPECT_EQ(second.ok(), c.second_opens) << "case " << i;
        if (!c.second_opens) {
            EXPECT_EQ(second.error(), DosError::SharingViolation) << "case " << i;
        }
        if (second.ok())
            (void)dos_close(*second);
        (void)dos_close(*first);
    }
}

TEST_F(DosFileTable, CreateDoesNotEmptyAFileThatAnotherHandleDeniesWriting)
{
    make_file("keep.crd", "precious");
    auto holder = dos_open("C:\\keep.crd", mode(DosAccess::Read, DosShare::DenyWrite));
    ASSERT_TRUE(holder.ok());
    // The holder denies writing, and a create always asks for ReadWrite. The create is therefore
    // refused before the file is emptied.
    EXPECT_EQ(dos_create("C:\\KEEP.CRD", 0).error(), DosError::SharingViolation);
    EXPECT_EQ(file_text("keep.crd"), "precious");
    (void)dos_close(*holder);
    // After the holder closes, the same host file is emptied.
    ASSERT_TRUE(dos_create("C:\\KEEP.CRD", 0).ok());
    EXPECT_EQ(file_text("keep.crd"), "") << "the existing host file is emptied, not a second one made";
}

TEST_F(DosFileTable, AnotherProcessIsHeldToTheSharingMode)
{
    make_file("shared.crd", "cards");
    auto holder = dos_open("C:\\shared.crd", mode(DosAccess::ReadWrite, DosShare::DenyWrite));
    ASSERT_TRUE(holder.ok());
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child drops its copies of the parent's handles; closing them leaves the parent's open file
        // description and its claims alone, so only the host's claims can refuse the child now.
        for (HFILE h = kFirstFileHandle; h <= kMaxFileHandle; ++h) {
            if (find_open_file(h))
                (void)dos_close(h);
        }
        // The parent holds ReadWrite/DenyWrite. The child's writer must be refused through the
        // host claim alone. Its reader must be admitted, because the parent denies no reading and
        // the reader denies nothing.
        auto writer = dos_open("C:\\SHARED.CRD", mode(DosAccess::Write, DosShare::DenyNone));
        auto reader = dos_open("C:\\SHARED.CRD", mode(DosAccess::Read, DosShare::DenyNone));
        int code = (!writer.ok() && writer.error() == DosError::SharingViolation && reader.ok()) ? 0 : 1;
        // The result goes out as the exit code, because the child cannot report test failures
        // itself. _exit skips the child's exit handlers.
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's writer should be refused with 32, its reader admitted";
}

TEST_F(DosFileTable, MoreThanSixtyHandlesAndThenNoHandle)
{
    make_file("many.txt", "x");
    std::vector<HFILE> handles;
    // Opens the same file read-only until the table refuses. The bound of 1000 ends the loop if no
    // refusal ever comes.
    for (;;) {
        auto file = dos_open("C:\\many.txt", mode(DosAccess::Read, DosShare::DenyNone));
        if (!file) {
            EXPECT_EQ(file.error(), DosError::TooManyOpenFiles);
            break;
        }
        handles.push_back(*file);
        ASSERT_LT(handles.size(), 1000u);
    }
    // 255 - 5 + 1 = 251 handles, the first of them 5.
    EXPECT_EQ(handles.size(), size_t(kMaxFileHandle - kFirstFileHandle + 1));
    EXPECT_GT(handles.size(), 60u);
    EXPECT_EQ(handles.front(), kFirstFileHandle);
    // handles[7] is handle 12. Once it is closed, it is the lowest free handle and is given out
    // again.
    ASSERT_TRUE(dos_close(handles[7]).ok());
    auto again = dos_open("C:\\many.txt", mode(DosAccess::Read, DosShare::DenyNone));
    EXPECT_EQ(*again, handles[7]) << "the lowest free handle is reused";
}

TEST_F(DosFileTable, FileDateAndTimeRoundTripThroughTheHandle)
{
    auto file = dos_create("C:\\dated.txt", 0);
    ASSERT_TRUE(file.ok());
    // The packed value must come back unchanged through the host's modification time.
    DosDateTime when = pack_dos_date_time({ 1996, 3, 14, 9, 26, 52 });
    ASSERT_TRUE(dos_set_file_date_time(*file, when).ok());
    EXPECT_EQ(*dos_get_file_date_time(*file), when);
    // 31 February names no real day.
    EXPECT_EQ(dos_set_file_date_time(*file, pack_dos_date_time({ 1996, 2, 31, 0, 0, 0 })).error(),
        DosError::InvalidParameter);
}

TEST_F(DosFileTable, CreatedAttributesAndReadOnlyFiles)
{
    auto file = dos_create("C:\\locked.txt", kDosReadOnly | kDosHidden);
    ASSERT_TRUE(file.ok());
    // The read-only attribute does not bind the handle that created the file.
    EXPECT_EQ(*dos_write(*file, "still", 5), 5u) << "the creating handle may write";
    (void)dos_close(*file);
    EXPECT_EQ(*dos_get_attributes("C:\\LOCKED.TXT"), kDosReadOnly | kDosHidden);
    // Setting only the archive bit clears read-only, so the write open below succeeds.
    ASSERT_TRUE(dos_set_attributes("C:\\locked.txt", kDosArchive).ok());
    EXPECT_EQ(*dos_get_attributes("C:\\locked.txt"), kDosArchive);
    EXPECT_TRUE(dos_open("C:\\locked.txt", mode(DosAccess::Write, DosShare::DenyNone)).ok());
    EXPECT_EQ(dos_set_attributes("C:\\locked.txt", kDosDirectory).error(), DosError::AccessDenied);
}

TEST_F(DosFileTable, EntryPointsReportHfileError)
{
    HFILE file = _lcreat("C:\\API.TXT", 0);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_EQ(_lwrite(file, "hello", 5), 5u);
    // Trace: "hello" is written. After the seek to 1, the three bytes read are "ell", which leaves
    // the position at 4. The "!" then replaces the final "o", giving "hell!". End is 5, and
    // Current - 9 would be -4, so it fails.
    EXPECT_EQ(_llseek(file, 1, FILE_BEGIN), 1);
    char buffer[8] = {};
    EXPECT_EQ(_lread(file, buffer, 3), 3u);
    EXPECT_STREQ(buffer, "ell");
    EXPECT_EQ(_hwrite(file, "!", 1), 1);
    EXPECT_EQ(_llseek(file, 0, FILE_END), 5);
    EXPECT_EQ(_llseek(file, -9, FILE_CURRENT), HFILE_ERROR);
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(file_text("API.TXT"), "hell!");

    EXPECT_EQ(_lopen("C:\\none.txt", OF_READ), HFILE_ERROR);
    EXPECT_EQ(last_dos_error(), DosError::FileNotFound);
    // OF_SHARE_EXCLUSIVE sets sharing mode 1 (deny all), so even a read that denies nothing is
    // refused with 32.
    HFILE exclusive = _lopen("C:\\api.txt", OF_READWRITE | OF_SHARE_EXCLUSIVE);
    ASSERT_NE(exclusive, HFILE_ERROR);
    EXPECT_EQ(_lopen("C:\\api.txt", OF_READ | OF_SHARE_DENY_NONE), HFILE_ERROR);
    EXPECT_EQ(last_dos_error(), DosError::SharingViolation);
    // The count entry points report failure as 0xFFFF.
    EXPECT_EQ(_lread(exclusive + 1, buffer, 1), 0xFFFFu);
    EXPECT_EQ(last_dos_error(), DosError::InvalidHandle);
    EXPECT_EQ(_lclose(exclusive), 0);
    // The second close finds no open file.
    EXPECT_EQ(_lclose(exclusive), HFILE_ERROR);
}

TEST_F(DosFileTable, OpenFileParsesChecksCreatesAndDeletes)
{
    make_file("games/usa.crd", "x");
    ASSERT_TRUE(change_directory("C:\\GAMES").ok());
    OFSTRUCT record = {};
    // OF_PARSE opens nothing and returns 0. It fills in the full path, built here from the current
    // directory C:\GAMES.
    EXPECT_EQ(OpenFile("USA.CRD", &record, OF_PARSE), 0);
    EXPECT_STREQ(record.szPathName, "C:\\games\\usa.crd");
    EXPECT_EQ(record.cBytes, sizeof(OFSTRUCT));

    // The DOS error lands in nErrCode; 2 is file not found.
    EXPECT_EQ(OpenFile("missing.crd", &record, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(record.nErrCode, 2u);
    HFILE checked = OpenFile("usa.crd", &record, OF_EXIST);
    // A positive result with no table entry behind it: OF_EXIST closes the file again.
    EXPECT_GT(checked, 0);
    EXPECT_FALSE(find_open_file(checked)) << "OF_EXIST closes the file again";

    HFILE made = OpenFile("C:\\new.crd", &record, OF_CREATE | OF_READWRITE);
    ASSERT_NE(made, HFILE_ERROR);
    EXPECT_STREQ(record.szPathName, "C:\\new.crd");
    EXPECT_EQ(_lclose(made), 0);
    // A null path with OF_REOPEN uses the full path kept in the record by the create above.
    HFILE again = OpenFile(nullptr, &record, OF_REOPEN | OF_READ);
    ASSERT_NE(again, HFILE_ERROR);
    EXPECT_EQ(_lclose(again), 0);
    // OF_DELETE returns 1 and removes the host file. A second delete finds nothing and reports 2.
    EXPECT_EQ(OpenFile("C:\\NEW.CRD", &record, OF_DELETE), 1);
    EXPECT_FALSE(std::filesystem::exists(host("new.crd")));
    EXPECT_EQ(OpenFile("C:\\NEW.CRD", &record, OF_DELETE), HFILE_ERROR);
    EXPECT_EQ(record.nErrCode, 2u);
}

// The host answers whether a descriptor's file takes mapped writes once per descriptor, and forgets the
// answer when the descriptor closes: the next file given the same number may live elsewhere.
TEST_F(DosFileTable, MappedWriteAnswerGoesWithItsDescriptor)
{
    auto& disk = host_file_system();
    auto opened = disk.open(host("ANSWER.BIN"), HostAccess::ReadWrite, HostCreate::CreateOrTruncate, 0600);
    ASSERT_TRUE(opened.ok());
    int fd = opened.value;
    // The first answer depends on the host's file system. The test only requires that the same
    // descriptor gets the same answer again.
    int first = disk.admit_mapped_write(fd, 0, 1);
    EXPECT_EQ(disk.admit_mapped_write(fd, 0, 1), first);
    ASSERT_EQ(disk.close(fd), 0);
    // A pipe at the same number: no file system of disks.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // dup2 puts the pipe's read end at the number just closed, so a stale answer would show here.
    ASSERT_EQ(::dup2(ends[0], fd), fd);
    EXPECT_EQ(disk.admit_mapped_write(fd, 0, 1), ENOTSUP);
    EXPECT_EQ(disk.close(fd), 0);
    ::close(ends[0]);
    ::close(ends[1]);
}

// A descriptor's device and inode are kept from the first question until it closes; the next file
// opened at the same number is asked again.
TEST_F(DosFileTable, IdentityGoesWithItsDescriptor)
{
    auto& disk = host_file_system();
    auto identity_on_disk = [&](const char* name) {
        auto st = disk.stat(host(name));
        return FileSystem::Identity { st.value.device, st.value.inode };
    };
    auto first = disk.open(host("FIRST.BIN"), HostAccess::ReadWrite, HostCreate::CreateOrTruncate, 0600);
    ASSERT_TRUE(first.ok());
    auto asked = disk.identity_fd(first.value);
    ASSERT_TRUE(asked.ok());
    EXPECT_EQ(asked.value, identity_on_disk("FIRST.BIN"));
    ASSERT_EQ(disk.close(first.value), 0);
    auto second = disk.open(host("SECOND.BIN"), HostAccess::ReadWrite, HostCreate::CreateOrTruncate, 0600);
    ASSERT_TRUE(second.ok());
    // Relies on the host giving the lowest free descriptor number again.
    ASSERT_EQ(second.value, first.value) << "the test needs the number given again";
    auto again = disk.identity_fd(second.value);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value, identity_on_disk("SECOND.BIN"));
    // The two files differ, so an identity kept past the close would fail this.
    EXPECT_NE(again.value, asked.value);
    EXPECT_EQ(disk.close(second.value), 0);
}
