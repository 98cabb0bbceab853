#pragma once
// Until the capture check of the snapshot tool is in this tree: the same declaration, so
// that the page's checker builds against it now and against the real one as it lands.
#include "app/cheque_reference.h"
#include "paper/rgb_image.h"

#include <optional>
#include <string>

struct CaptureVerdict {
    int status = 2; // 0 genuine, 1 altered, 2 cannot check
    std::string line;
    std::optional<RgbImage> difference;
};

CaptureVerdict checkCapture(const RgbImage& capture, const std::optional<ChequeReference>& given,
                            bool wantDifference);
