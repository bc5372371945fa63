// Case mapping of UTF-16 code units as the reference player's String methods do it.
#pragma once

namespace swf::avm2 {

char16_t toUpperUnit(char16_t c);
char16_t toLowerUnit(char16_t c);

}  // namespace swf::avm2
