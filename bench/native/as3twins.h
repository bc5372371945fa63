// The script speed programs in ActionScript 3, as its compilers write them: typed locals in
// registers, package functions and class methods, int and Number arithmetic. Each is an ABC
// block whose script traces run()'s result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace as3twins {

// The ABC of the program of that name (as swf_script_speed names them); empty if it has none.
std::vector<uint8_t> program(const std::string& name);

}  // namespace as3twins
