/*
 * Passes a text to libqrencode as 8-bit data and copies the resulting symbol into QrModules.
 */
#include "paper/qr_encoding.h"

#include <qrencode.h>

#include <memory>
#include <string>

namespace paper {

std::optional<QrModules> encodeQrCode(std::string_view text) {
    // The library takes a C string, and a string_view need not end in a zero.
    const std::string terminated(text);
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString(terminated.c_str(), 0, QR_ECLEVEL_Q, QR_MODE_8, 1), &QRcode_free);
    if (!code) return std::nullopt;
    QrModules modules{code->width, std::vector<bool>(std::size_t(code->width) * code->width)};
    for (std::size_t i = 0; i < modules.dark.size(); ++i) modules.dark[i] = code->data[i] & 1; // bit 0: dark
    return modules;
}

} // namespace paper
