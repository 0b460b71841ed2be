/*
 * Keeps the single label host pointer, null until setLabelHost stores one; it is not owned here.
 */
#include "sheet/labelhost.h"

namespace {
LabelHost* theHost = nullptr;
}

LabelHost* labelHost() {
    return theHost;
}
void setLabelHost(LabelHost* host) {
    theHost = host;
}
