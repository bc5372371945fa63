// A renderer file that reads the stage and the file's definitions: the include check allows it.
#include "swfplayer/format/shape.h"
#include "swfplayer/stage/stage.h"
