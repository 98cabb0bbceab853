#pragma once
// The printed page as a one-page PDF, through cairo: the cheque area as an image drawn
// without smoothing, each picture pixel a square of one colour; the marks, the QR code and
// the text as filled vector rectangles.
#include "paper/printed_cheque.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace paper {

// The PDF's bytes, or why cairo could not make them.
std::variant<std::vector<std::uint8_t>, std::string> pagePdf(const PrintedPage& page, const std::string& title);

} // namespace paper
