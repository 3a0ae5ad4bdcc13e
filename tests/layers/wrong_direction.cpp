// A console unit that reaches up into msgfile/: the layer check must reject it.
#include "console/video.h"
#include "msgfile/options.h"
