// The reader is defined whole in its header, so that its reads inline into the decoders' loops;
// this file keeps the pair that build lists name and checks that the header stands alone.
#include "foundation/SpanReader.h"
