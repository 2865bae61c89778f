// A printer context's print job: the PDF file it writes, page by page, and the cairo context of the
// page being drawn. Printer units are pixels of kPrinterDpi dots per inch; the cairo context is scaled
// so that one user unit is one printer pixel.
#pragma once

#include "platform/gdi/gdi_records.h"

#include <cstdint>
#include <string>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace gdi {

constexpr int16_t kPrinterDpi = 300;

struct PrintJob {
    ~PrintJob();

    std::string output;      // the PDF file
    std::string device_name; // as the printer was named
    int32_t page_width = 0;  // printer pixels
    int32_t page_height = 0;
    cairo_surface_t* pdf = nullptr;
    cairo_t* cr = nullptr; // present while a document is open
    bool page_started = false;
    bool page_marked = false; // something was drawn on the current page
    int32_t pages = 0;

    // The context to draw on, starting a page when none is started; null without an open document.
    cairo_t* page();
};

// The page size in printer pixels for a settings record (null: portrait A4).
void printer_page_size(const DEVMODE* settings, int32_t& width, int32_t& height);

} // namespace gdi
