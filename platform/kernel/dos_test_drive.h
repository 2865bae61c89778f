// Test fixture for the DOS file services: two temporary host directories mapped to the drives C: and
// D: through a profile of the test's own (DRAVIK_WIN_INI), with C: current at its root. Handles left
// open by a test are closed and the directories removed afterwards.
#pragma once

#include "platform/kernel/dos_file_table.h"
#include "platform/kernel/drives.h"
#include "platform/kernel/profile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class DosTestDrive : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string name = "/tmp/dravik-files-XXXXXX";
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        m_base = name;
        std::filesystem::create_directories(m_base + "/c");
        std::filesystem::create_directories(m_base + "/d");
        if (const char* old = std::getenv("DRAVIK_WIN_INI"))
            m_old_ini = old;
        write_profile("[drives]\nC=" + m_base + "/c\nD=" + m_base + "/d\n");
        ASSERT_TRUE(kernel::set_current_drive(2).ok());
    }

    void TearDown() override
    {
        for (HFILE h = kernel::kFirstFileHandle; h <= kernel::kMaxFileHandle; ++h) {
            if (kernel::find_open_file(h))
                (void)kernel::dos_close(h);
        }
        if (m_old_ini.empty())
            ::unsetenv("DRAVIK_WIN_INI");
        else
            ::setenv("DRAVIK_WIN_INI", m_old_ini.c_str(), 1);
        kernel::reload_profile();
        kernel::reset_drives();
        std::error_code ignored;
        std::filesystem::remove_all(m_base, ignored);
    }

    // Replaces the test profile and makes the services read it again.
    void write_profile(const std::string& text)
    {
        std::ofstream(m_base + "/win.ini", std::ios::binary) << text;
        ::setenv("DRAVIK_WIN_INI", (m_base + "/win.ini").c_str(), 1);
        kernel::reload_profile();
        kernel::reset_drives();
    }

    // The host path of a name relative to the host directory of C:.
    std::string host(const std::string& relative) const { return m_base + "/c/" + relative; }

    void make_file(const std::string& relative, const std::string& contents)
    {
        std::filesystem::create_directories(std::filesystem::path(host(relative)).parent_path());
        std::ofstream(host(relative), std::ios::binary) << contents;
    }

    std::string file_text(const std::string& relative) const
    {
        std::ifstream in(host(relative), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string m_base;
    std::string m_old_ini;
};
