/*
 * Tests the printer API end to end by writing real PDF files to the test temporary directory. The
 * first test prints the same two-page job twice, reads each page's text back with an external text
 * extraction command, and expects the two files to be byte for byte identical. The second test
 * checks the landscape letter page size, escape support queries and document order rules. It also
 * checks that aborted or pageless documents remove their output file.
 */
#include "platform/gdi/gdi.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string pdf_text(const std::string& path, int page)
{
    // The path is wrapped in single quotes so the shell treats it as one argument.
    std::string cmd = "pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + path + "' -";
    std::string out;
    // If the command cannot be started or prints nothing, the result is empty. The checks for a
    // missing third page rely on that.
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[512];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

void print_two_pages(const std::string& path)
{
    // The output ends in ".pdf", so it is used as the file name directly.
    HDC dc = CreateDC("PDF", "PDF file", path.c_str(), nullptr);
    ASSERT_NE(dc, 0);
    ASSERT_EQ(Escape(dc, STARTDOC, 4, "Bets", nullptr), 1);
    HFONT font = CreateFont(
        -42, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, PROOF_QUALITY, VARIABLE_PITCH | FF_SWISS, "Arial");
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    TextOut(dc, 300, 300, "First page of bets", 18);
    Rectangle(dc, 300, 400, 1200, 600);
    // The first page is ended by the escape and the second by EndPage. By the time EndDoc runs, no
    // page is pending, so the file has exactly two pages.
    ASSERT_EQ(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 1);
    TextOut(dc, 300, 300, "Second page: 7 14 21", 20);
    ASSERT_EQ(EndPage(dc), 1);
    ASSERT_EQ(EndDoc(dc), 1);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
}

TEST(Printer, TwoPagesWhoseTextReadsBack)
{
    std::string dir = testing::TempDir();
    std::string a = dir + "/gdi-print-a.pdf", b = dir + "/gdi-print-b.pdf";
    print_two_pages(a);
    print_two_pages(b);
    std::string page1 = pdf_text(a, 1), page2 = pdf_text(a, 2);
    EXPECT_NE(page1.find("First page of bets"), std::string::npos) << page1;
    EXPECT_EQ(page1.find("Second"), std::string::npos);
    EXPECT_NE(page2.find("Second page: 7 14 21"), std::string::npos) << page2;
    EXPECT_TRUE(pdf_text(a, 3).empty()) << "two pages only";
    std::string bytes = read_file(a);
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
    // The two runs write to different paths, but with identical content and fixed metadata their
    // bytes must match.
    EXPECT_EQ(bytes, read_file(b)) << "the same printout gives the same file";
    std::filesystem::remove(a);
    std::filesystem::remove(b);
}

TEST(Printer, PageSizeAndEscapes)
{
    DEVMODE dm {};
    dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE;
    dm.dmOrientation = DMORIENT_LANDSCAPE;
    dm.dmPaperSize = DMPAPER_LETTER;
    // With no output given, the job writes to a temporary path, which printer_output_path reports
    // below.
    HDC dc = CreateDC("PDF", "PDF file", nullptr, &dm);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 3300);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 2550);
    POINT size {};
    EXPECT_EQ(Escape(dc, GETPHYSPAGESIZE, 0, nullptr, &size), 1);
    EXPECT_EQ(size.x, 3300);
    const int16_t asked = NEWFRAME;
    EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, 2, &asked, nullptr), 1);
    // The escape fails because no document is open.
    EXPECT_EQ(Escape(dc, NEWFRAME, 0, nullptr, nullptr), SP_ERROR) << "no document yet";
    ASSERT_EQ(StartDoc(dc, nullptr), 1);
    std::string path = gdi::printer_output_path(dc);
    EXPECT_EQ(AbortDoc(dc), 1);
    EXPECT_FALSE(std::filesystem::exists(path)) << "an aborted document leaves no file";
    // Restarting on the same context reuses the same output path, so the second check looks at the
    // same file.
    ASSERT_EQ(StartDoc(dc, nullptr), 1);
    EXPECT_EQ(EndDoc(dc), 1);
    EXPECT_FALSE(std::filesystem::exists(path)) << "a document without pages leaves no file";
    DeleteDC(dc);
}

} // namespace
