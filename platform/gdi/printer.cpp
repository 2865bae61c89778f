// Printer contexts: each document is a PDF file, one page per end of page. The file carries fixed
// metadata, so printing the same thing twice gives the same bytes.
#include "platform/gdi/printer.h"

#include "platform/ascii.h"
#include "platform/coding.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/text_output.h"
#include "platform/kernel/segments.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace gdi {

namespace {

cairo_surface_t* g_screen = nullptr;

// Each call makes a new name from the process id and a counter that increases per call. This keeps
// successive jobs, and separate processes, from sharing a file.
std::string temporary_output()
{
    static unsigned counter = 0;
    const char* dir = std::getenv("TMPDIR");
    std::filesystem::path p = (dir && *dir) ? dir : "/tmp";
    p /= "dravik-print-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + ".pdf";
    return p.string();
}

// An output name is a file when it looks like a path; port names such as "LPT1:" or "FILE:" are not.
bool is_file_name(const char* output)
{
    if (!output || !*output)
        return false;
    std::string_view s = output;
    if (s.find('/') != std::string_view::npos)
        return true;
    // Without a slash, the name counts as a file only if it ends in ".pdf", in any case, and has
    // something before it. So "out.PDF" is a file, but ".pdf" and "LPT1:" are not.
    return s.size() > 4 && ascii::equal_ignoring_case(s.substr(s.size() - 4), ".pdf");
}

} // namespace

void set_screen_surface(cairo_surface_t* surface) { g_screen = surface; }

PrintJob::~PrintJob()
{
    // The drawing context is destroyed before the surface is finished and released, because it
    // draws on that surface.
    if (cr)
        cairo_destroy(cr);
    if (pdf) {
        cairo_surface_finish(pdf);
        cairo_surface_destroy(pdf);
    }
}

cairo_t* PrintJob::page()
{
    if (!cr)
        return nullptr;
    // Marks the current page as started, so that end_document emits it if no EndPage follows.
    page_started = true;
    return cr;
}

void printer_page_size(const DEVMODE* settings, int32_t& width, int32_t& height)
{
    // A4 (210 x 297 mm) unless the settings name letter paper (8.5 x 11 inches).
    width = 2480;
    // At 300 dots per inch, 210 x 297 mm is about 2480 x 3508 pixels, and 8.5 x 11 inches is 2550
    // x 3300 pixels. A setting only counts when its bit is set in dmFields.
    height = 3508;
    if (settings && (settings->dmFields & DM_PAPERSIZE) && settings->dmPaperSize == DMPAPER_LETTER) {
        width = 2550;
        height = 3300;
    }
    // Landscape swaps the two values after the paper is chosen. For example, letter in landscape
    // becomes 3300 x 2550.
    if (settings && (settings->dmFields & DM_ORIENTATION) && settings->dmOrientation == DMORIENT_LANDSCAPE)
        std::swap(width, height);
}

const char* printer_output_path(HDC hdc)
{
    DeviceContext* dc = find_dc(hdc);
    // Returns null for an unknown context or a context with no job.
    return dc && dc->job ? dc->job->output.c_str() : nullptr;
}

} // namespace gdi

using namespace gdi;

namespace {

HDC create_printer(const char* driver, const char* device, const char* output, const DEVMODE* settings, DcKind kind)
{
    // The driver name "DISPLAY" gives a plain context on the screen surface, or 0 if no screen
    // surface has been set. No job is created for it.
    if (driver && ascii::equal_ignoring_case(driver, "DISPLAY"))
        return g_screen ? create_dc_for_surface(g_screen) : 0;
    auto dc = std::make_unique<DeviceContext>(kind);
    dc->job = std::make_unique<PrintJob>();
    dc->job->device_name = device ? device : "";
    // An output argument that does not look like a file, such as a port name or null, is replaced
    // by a temporary PDF path.
    dc->job->output = is_file_name(output) ? output : temporary_output();
    printer_page_size(settings, dc->job->page_width, dc->job->page_height);
    return add_dc(std::move(dc));
}

DeviceContext* printer(HDC hdc)
{
    DeviceContext* dc = find_dc(hdc);
    // Only printer-kind contexts with a job qualify. Information contexts get a job for their page
    // size, but they can never open a document.
    return dc && dc->dc_kind() == DcKind::Printer && dc->job ? dc : nullptr;
}

int16_t start_document(DeviceContext& dc, const std::string& name)
{
    PrintJob& job = *dc.job;
    // A second start, while a document is already open, is refused.
    if (job.cr)
        return SP_ERROR;
    // Printer pixels are converted to PDF points: 72 / 300 = 0.24, so an A4 width of 2480 pixels
    // becomes 595.2 points.
    const double points = 72.0 / kPrinterDpi;
    job.pdf = cairo_pdf_surface_create(job.output.c_str(), job.page_width * points, job.page_height * points);
    // If the file cannot be created, the failed surface is released and the job is left without a
    // document.
    if (cairo_surface_status(job.pdf) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(job.pdf);
        job.pdf = nullptr;
        return SP_OUTOFDISK;
    }
    // Fixed metadata: the same printout makes the same file.
    cairo_pdf_surface_set_metadata(job.pdf, CAIRO_PDF_METADATA_TITLE, name.c_str());
    cairo_pdf_surface_set_metadata(job.pdf, CAIRO_PDF_METADATA_CREATOR, "Dravik");
    cairo_pdf_surface_set_metadata(job.pdf, CAIRO_PDF_METADATA_CREATE_DATE, "2000-01-01T00:00:00Z");
    cairo_pdf_surface_set_metadata(job.pdf, CAIRO_PDF_METADATA_MOD_DATE, "2000-01-01T00:00:00Z");
    job.cr = cairo_create(job.pdf);
    // Scaling once here lets all later drawing use printer pixels directly.
    cairo_scale(job.cr, points, points);
    job.page_started = false;
    job.page_marked = false;
    job.pages = 0;
    return 1;
}

int16_t end_page(DeviceContext& dc)
{
    PrintJob& job = *dc.job;
    if (!job.cr)
        return SP_ERROR;
    // A page is emitted even if nothing was drawn on it, and the page count increases either way.
    cairo_show_page(job.cr);
    ++job.pages;
    job.page_started = false;
    job.page_marked = false;
    return cairo_status(job.cr) == CAIRO_STATUS_SUCCESS ? 1 : SP_OUTOFDISK;
}

int16_t end_document(DeviceContext& dc, bool keep)
{
    PrintJob& job = *dc.job;
    if (!job.cr)
        return SP_ERROR;
    // A page that was started but never ended is emitted, unless the document is being abandoned.
    if (job.page_started && keep)
        end_page(dc);
    // The context must be released before the surface is finished. The status is read before the
    // surface is destroyed.
    cairo_destroy(job.cr);
    job.cr = nullptr;
    cairo_surface_finish(job.pdf);
    cairo_status_t status = cairo_surface_status(job.pdf);
    cairo_surface_destroy(job.pdf);
    job.pdf = nullptr;
    // A document that ended no page leaves no file: a PDF cannot hold zero pages, and an empty
    // page would print a blank sheet.
    if (!keep || job.pages == 0) {
        std::error_code ec;
        std::filesystem::remove(job.output, ec);
        // Removing the file, or failing to remove it, still reports success.
        return 1;
    }
    return status == CAIRO_STATUS_SUCCESS ? 1 : SP_OUTOFDISK;
}

} // namespace

HDC CreateDC(const char* driver, const char* device, const char* output, const DEVMODE* settings)
{
    return create_printer(driver, device, output, settings, DcKind::Printer);
}

HDC CreateIC(const char* driver, const char* device, const char* output, const DEVMODE* settings)
{
    // Same as CreateDC except for the context kind, which stops the context from opening
    // documents.
    return create_printer(driver, device, output, settings, DcKind::Information);
}

int16_t StartDoc(HDC hdc, const DOCINFO* info)
{
    DeviceContext* dc = printer(hdc);
    if (!dc)
        return SP_ERROR;
    std::string name;
    if (info) {
        // The name and output strings are read only up to the end of their memory segment, so a
        // missing terminator cannot run past it.
        if (const char* n = kernel::near_as<const char>(info->lpszDocName))
            name.assign(n, strnlen(n, kernel::bytes_after(info->lpszDocName)));
        const char* out = kernel::near_as<const char>(info->lpszOutput);
        // A new output is taken only if it looks like a file name. Otherwise the path chosen at
        // creation stays.
        if (out && is_file_name(out))
            dc->job->output.assign(out, strnlen(out, kernel::bytes_after(info->lpszOutput)));
    }
    return start_document(*dc, name);
}

int16_t StartPage(HDC hdc)
{
    DeviceContext* dc = printer(hdc);
    // A page can only be started inside an open document.
    if (!dc || !dc->job->cr)
        return SP_ERROR;
    dc->job->page_started = true;
    return 1;
}

int16_t EndPage(HDC hdc)
{
    DeviceContext* dc = printer(hdc);
    return dc ? end_page(*dc) : SP_ERROR;
}

int16_t EndDoc(HDC hdc)
{
    DeviceContext* dc = printer(hdc);
    return dc ? end_document(*dc, true) : SP_ERROR;
}

int16_t AbortDoc(HDC hdc)
{
    DeviceContext* dc = printer(hdc);
    return dc ? end_document(*dc, false) : SP_ERROR;
}

int16_t Escape(HDC hdc, int16_t escape, int16_t in_size, const void* in, void* out)
{
    DeviceContext* dc = printer(hdc);
    // On a context that cannot print, a support query answers "unsupported" rather than an error.
    if (!dc)
        return escape == QUERYESCSUPPORT ? 0 : SP_ERROR;
    switch (escape) {
    case QUERYESCSUPPORT: {
        if (!in || in_size < 2)
            return 0;
        // The escape being asked about is the first 16-bit value of the input.
        int16_t asked = coding::get_i16(static_cast<const uint8_t*>(in));
        switch (asked) {
        case NEWFRAME:
        case ABORTDOC:
        case QUERYESCSUPPORT:
        case SETABORTPROC:
        case STARTDOC:
        case ENDDOC:
        case GETPHYSPAGESIZE:
        case GETPRINTINGOFFSET:
        case PASSTHROUGH: return 1;
        default: return 0;
        }
    }
    case STARTDOC: {
        std::string name;
        // The document name is at most in_size bytes, and it stops earlier at a zero byte.
        if (in && in_size > 0)
            name.assign(
                static_cast<const char*>(in), strnlen(static_cast<const char*>(in), static_cast<size_t>(in_size)));
        return start_document(*dc, name);
    }
    case NEWFRAME: return end_page(*dc);
    case ENDDOC: return end_document(*dc, true);
    case ABORTDOC: return end_document(*dc, false);
    // An abort procedure is accepted but never called.
    case SETABORTPROC: return 1;
    case GETPHYSPAGESIZE:
    case GETPRINTINGOFFSET:
        if (out) {
            auto* p = static_cast<POINT*>(out);
            // The whole PDF page is printable.
            *p = escape == GETPHYSPAGESIZE
                ? POINT { static_cast<int16_t>(dc->job->page_width), static_cast<int16_t>(dc->job->page_height) }
                : POINT { 0, 0 };
        }
        return 1;
    case PASSTHROUGH: {
        // The bytes would go to the printer unchanged; a PDF has no printer language, so they are
        // shown as text at the current position in the selected font.
        if (!in || in_size < 2)
            return SP_ERROR;
        const auto* bytes = static_cast<const uint8_t*>(in);
        // The first two bytes give the byte count, capped by the input that follows. For example,
        // in_size 10 with a count of 20 passes 8 bytes.
        size_t count = std::min<size_t>(coding::get_u16(bytes), static_cast<size_t>(in_size - 2));
        RealizedFont* font = dc->font().font();
        if (font && count) {
            TextPiece piece;
            piece.left = dc->sx(dc->state.pos_x);
            piece.top = dc->sy(dc->state.pos_y);
            piece.text = reinterpret_cast<const char*>(bytes + 2);
            piece.count = count;
            output_text(*dc, *font, piece);
        }
        // The count is returned even when no font is selected and nothing is drawn.
        return static_cast<int16_t>(count);
    }
    default: return 0;
    }
}
