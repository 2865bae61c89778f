// A flow that names a text the resource compiler never saw: it must not compile. (This file is not
// read for expression texts; only resource_pipeline_test.cpp is.)
#include "sample_resources.h"

void flow() { sample::assign("GameCard.PredSys = 5"); }
