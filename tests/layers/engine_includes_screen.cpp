// An engine unit that reaches up into screens/: the layer check must reject it.
#include "engine/tally.h"
#include "screens/status_windows.h"
