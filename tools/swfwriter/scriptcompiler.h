// A compiler of a small ActionScript subset into action records, for test movies that
// exercise the built-in library: statements (var, function, if/else, while, for, return,
// blocks, expressions), literals (numbers, strings, booleans, null, undefined, arrays,
// objects, function expressions), member and index access, calls, new, assignments (=, +=,
// -=, ++, -- as statements), the arithmetic, comparison, logical, bitwise, typeof, delete
// and instanceof operators, and trace(x) as the Trace action. The code is what the
// authoring tool emits for these forms (SWF 5 actions and DefineFunction).
#pragma once

#include "swfwriter/moviewriter.h"

#include <string>

namespace swfwriter {

// Throws std::runtime_error with the offset of the first thing it does not understand.
Actions compileScript(const std::string& source);

}  // namespace swfwriter
