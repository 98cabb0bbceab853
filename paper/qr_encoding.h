#pragma once
// A QR code's modules for a text, through libqrencode: error correction Q (a quarter of the
// code can be lost to a pen mark or a crease), the smallest version that holds the text.
#include "paper/printed_cheque.h"

#include <optional>
#include <string_view>

namespace paper {

// nullopt if the text is too long for any QR code.
std::optional<QrModules> encodeQrCode(std::string_view text);

} // namespace paper
