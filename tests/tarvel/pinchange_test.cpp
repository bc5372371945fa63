#include "tarvel_fixture.h"
