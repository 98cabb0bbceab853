#pragma once
// Text that came from outside, as a line on a terminal may show it.
#include <cstddef>
#include <string>
#include <string_view>

// Text from outside (an argument, a file's text chunk) as a terminal line can show it
// without being steered by it: UTF-8 as it is, but each byte of a control character (C0,
// DEL, C1), of a bidirectional override and of anything that is not UTF-8 as \xNN; cut
// after `longest` characters, with "..." after it.
std::string shownText(std::string_view text, std::size_t longest = 64);
