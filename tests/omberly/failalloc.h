// Switching on the failing allocator of the test builds (failalloc.cpp) from a test.
#pragma once

#include "driver.h"

#include <cstddef>
#include <string>

// The environment variable that holds the size from which allocations fail.
constexpr char kFailAllocFrom[] = "OMBERLY_TEST_FAIL_ALLOC_FROM";

// Allocations of at least that many bytes fail in the test builds, in this process and in the
// programs it starts, while the object lives; other programs ignore it.
class AllocationsFailFrom {
public:
    explicit AllocationsFailFrom(size_t bytes) : variable_(kFailAllocFrom, std::to_string(bytes)) {}

private:
    driver::EnvironmentVariable variable_;
};
