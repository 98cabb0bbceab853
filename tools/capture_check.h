#pragma once
// The check of a capture of a printed cheque, a scan or a photo: the cheque found and
// straightened, its reference read from the QR code (or given), the cheque redrawn from
// it and the capture judged against the redraw, region by region.
#include "app/cheque_reference.h"
#include "paper/capture_judging.h"
#include "paper/rgb_image.h"

#include <optional>
#include <string>

struct CaptureVerdict {
    int status = 2;   // 0 genuine, 1 altered, 2 cannot check
    std::string line; // after "FILE: "
    // The straightened capture with the differing regions outlined, and the redraw beside it.
    std::optional<RgbImage> difference;
    // The judging's figures, where the capture got as far as being judged.
    std::optional<paper::CaptureMeasures> measures;
};

CaptureVerdict checkCapture(const RgbImage& capture, const std::optional<ChequeReference>& given,
                            bool wantDifference);

// The same in steps, for a caller that reads the QR code itself (the page's reader answers
// later): the slip as paper::findSlip found it, and the code's text (nullopt: unreadable).
namespace paper {
struct CaptureGeometry;
}
CaptureVerdict checkFoundCapture(const RgbImage& capture, const paper::CaptureGeometry& slip,
                                 const std::optional<std::string>& code, const std::optional<ChequeReference>& given,
                                 bool wantDifference);

// A file that is no exact screenshot of the program: read (JPEG or PNG) and checked, a
// file that cannot be read being one more reason it cannot be checked.
CaptureVerdict checkCaptureFile(const std::string& path, const std::optional<ChequeReference>& given,
                                bool wantDifference);

// The difference picture as a PNG file: "" when written, else what went wrong.
std::string writeDifferencePicture(const std::string& path, const RgbImage& picture);
