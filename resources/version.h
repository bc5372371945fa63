// The version of the programs, in one place: the version resources, saverpack --version and
// the names of the download's zips take it from here.
#pragma once

#define OMBERLY_VERSION_MAJOR 1
#define OMBERLY_VERSION_MINOR 0
#define OMBERLY_VERSION_PATCH 0
#define OMBERLY_VERSION "1.0.0"
#define OMBERLY_VERSION_RC 1, 0, 0, 0
#define OMBERLY_VERSION_RC_TEXT "1.0.0.0"
