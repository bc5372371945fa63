// A renderer file that reaches into a script engine: the include check must refuse it.
#include "swfplayer/avm1/vm.h"
