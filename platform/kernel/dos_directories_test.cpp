/*
 * Runs the directory-entry services against a test drive C:, whose files the DosTestDrive helpers
 * make and read through host paths. The tests check the DOS codes returned for taken, missing,
 * current, root and read-only entries, and that no refused call changes a file.
 */
#include "platform/kernel/dos_directories.h"

#include "platform/kernel/dos_attributes.h"
#include "platform/kernel/dos_test_drive.h"
#include "platform/kernel/drives.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace kernel;

class DosDirectories : public DosTestDrive { };

TEST_F(DosDirectories, MakeAndRemoveDirectories)
{
    ASSERT_TRUE(dos_make_directory("C:\\Bets").ok());
    EXPECT_TRUE(std::filesystem::is_directory(host("Bets")));
    // "BETS" differs from "Bets" only in case, so it names the same directory.
    EXPECT_EQ(dos_make_directory("C:\\BETS").error(), DosError::AccessDenied) << "the name is taken";
    EXPECT_EQ(dos_make_directory("C:\\none\\x").error(), DosError::PathNotFound);
    make_file("Bets/one.bet", "1");
    // The directory still holds one.bet, so the host returns ENOTEMPTY.
    EXPECT_EQ(dos_remove_directory("C:\\bets").error(), DosError::AccessDenied) << "not empty";
    ASSERT_TRUE(dos_delete_file("C:\\BETS\\ONE.BET").ok());
    // Once it is C:'s current directory it cannot be removed; moving back to the root frees it.
    ASSERT_TRUE(change_directory("C:\\bets").ok());
    EXPECT_EQ(dos_remove_directory("C:\\bets").error(), DosError::CurrentDirectory);
    ASSERT_TRUE(change_directory("\\").ok());
    EXPECT_TRUE(dos_remove_directory("C:\\bets").ok());
    EXPECT_EQ(dos_remove_directory("C:\\bets").error(), DosError::PathNotFound);
    EXPECT_EQ(dos_remove_directory("C:\\").error(), DosError::AccessDenied);
}

TEST_F(DosDirectories, DeleteRefusesDirectoriesAndReadOnlyFiles)
{
    make_file("keep.txt", "k");
    make_file("dir/x", "");
    // Setting read-only removes the write bits, and the delete checks those bits.
    ASSERT_TRUE(dos_set_attributes("C:\\keep.txt", kDosReadOnly).ok());
    EXPECT_EQ(dos_delete_file("C:\\keep.txt").error(), DosError::AccessDenied);
    EXPECT_EQ(dos_delete_file("C:\\dir").error(), DosError::AccessDenied);
    EXPECT_EQ(dos_delete_file("C:\\gone.txt").error(), DosError::FileNotFound);
    // The missing directory is on the way, not the file itself, so the error is PathNotFound.
    EXPECT_EQ(dos_delete_file("C:\\nodir\\gone.txt").error(), DosError::PathNotFound);
    EXPECT_TRUE(std::filesystem::exists(host("keep.txt")));
}

TEST_F(DosDirectories, RenameStaysOnItsDriveAndReplacesNothing)
{
    make_file("old.crd", "cards");
    make_file("taken.crd", "other");
    make_file("sub/x", "");
    EXPECT_EQ(dos_rename("C:\\old.crd", "D:\\old.crd").error(), DosError::NotSameDevice);
    // "TAKEN.CRD" names the existing taken.crd, so the rename is refused and, as the next check
    // shows, its text is kept.
    EXPECT_EQ(dos_rename("C:\\old.crd", "C:\\TAKEN.CRD").error(), DosError::AccessDenied);
    EXPECT_EQ(file_text("taken.crd"), "other");
    EXPECT_EQ(dos_rename("C:\\none.crd", "C:\\x.crd").error(), DosError::FileNotFound);
    EXPECT_EQ(dos_rename("C:\\old.crd", "C:\\nodir\\x.crd").error(), DosError::PathNotFound);
    // The source is found in upper case, and the file moves into sub on the same drive.
    ASSERT_TRUE(dos_rename("C:\\OLD.CRD", "C:\\sub\\new.crd").ok());
    EXPECT_EQ(file_text("sub/new.crd"), "cards");
    ASSERT_TRUE(dos_rename("C:\\sub\\new.crd", "C:\\sub\\NEW.CRD").ok()) << "a change of case only";
    EXPECT_EQ(file_text("sub/NEW.CRD"), "cards");
    EXPECT_FALSE(std::filesystem::exists(host("sub/new.crd")));
}
