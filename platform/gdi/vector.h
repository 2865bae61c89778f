// Drawing on printer pages: the same calls as on raster surfaces, expressed as cairo paths and
// sources so that the PDF keeps vectors and real text. The page has no bitwise raster operations;
// copying operations draw normally, inverting ones combine by difference, masking ones by multiply and
// merging ones by lighten, which gives the same result on white paper with black and white drawing.
#pragma once

#include "platform/gdi/dc.h"

typedef struct _cairo cairo_t;

namespace gdi {

// The page's context, saved and clipped to the device context's clipping; null when no document is
// open. Pair with vector_end.
cairo_t* vector_begin(DeviceContext& dc);
void vector_end(DeviceContext& dc, cairo_t* cr);

// Sets the source to a paint source (a solid colour or a repeating 8 x 8 pattern). False for none.
bool vector_set_source(cairo_t* cr, const PaintSource& source);
// Sets the operator for a ternary operation index; false when the operation leaves the page as it is.
bool vector_set_rop(cairo_t* cr, uint8_t rop);
// The selected pen's width and dashes; false for a null pen.
bool vector_set_pen(DeviceContext& dc, cairo_t* cr);

} // namespace gdi
