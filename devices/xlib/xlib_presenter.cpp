#include "devices/xlib/xlib_presenter.h"

#include "devices/xlib/x_errors.h"

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

// A level in a TrueColor pixel's channel of `mask`: the 8-bit level the other devices
// show, scaled to the channel's bits.
unsigned long channel(std::uint8_t level, unsigned long mask) {
    if (!mask) return 0;
    int shift = 0, bits = 0;
    while (!(mask >> shift & 1)) ++shift;
    while (mask >> (shift + bits) & 1) ++bits;
    const unsigned long most = (1ul << bits) - 1;
    return eightBitLevel(level) * most / 255 << shift;
}

// How far apart two colours of a colour map are.
long distance(const XColor& a, const XColor& b) {
    auto step = [](std::uint16_t x, std::uint16_t y) { return long(x >> 8) - long(y >> 8); };
    long red = step(a.red, b.red), green = step(a.green, b.green), blue = step(a.blue, b.blue);
    return red * red + green * green + blue * blue;
}

bool nativeByteOrderIsLsbFirst() {
    const std::uint16_t one = 1;
    std::uint8_t first;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

} // namespace

XlibPresenter::XlibPresenter(Display* display, Window window, const XWindowAttributes& attributes,
                             std::function<void(const XEvent&)> otherEvent)
    : display_(display), window_(window), visual_(attributes.visual),
      colormap_(attributes.colormap ? attributes.colormap : DefaultColormapOfScreen(attributes.screen)),
      mapsColours_(visual_->c_class != TrueColor && visual_->c_class != DirectColor),
      depth_(attributes.depth), otherEvent_(std::move(otherEvent)) {
    gc_ = XCreateGC(display_, window_, 0, nullptr);
}

XlibPresenter::~XlibPresenter() {
    dropImage();
    freeColours();
    XFreeGC(display_, gc_);
}

void XlibPresenter::followWindowSize(int width, int height, GivenPicture& given) {
    width_ = width;
    height_ = height;
    OutputRect place = centredPicture(width, height);
    if (image_ && place == place_) return;
    place_ = place;
    sourceColumn_.resize(std::max(0, place.width));
    for (int x = 0; x < place.width; ++x) sourceColumn_[x] = x * kScreenWidth / place.width;
    dropImage();
    if (place.width > 0 && place.height > 0) makeImage();
    given.redrawWanted = true;
}

bool XlibPresenter::makeImage() {
    if (!shmRefused_ && XShmQueryExtension(display_)) {
        shmCompletion_ = XShmGetEventBase(display_) + ShmCompletion;
        image_ = XShmCreateImage(display_, visual_, unsigned(depth_), ZPixmap, nullptr, &shm_,
                                 unsigned(place_.width), unsigned(place_.height));
        if (image_) {
            shm_.shmid = shmget(IPC_PRIVATE, std::size_t(image_->bytes_per_line) * image_->height,
                                IPC_CREAT | 0600);
            void* memory = shm_.shmid >= 0 ? shmat(shm_.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
            if (memory != reinterpret_cast<void*>(-1)) {
                shm_.shmaddr = image_->data = static_cast<char*>(memory);
                shm_.readOnly = True;
                XErrorCatcher errors(display_); // a server elsewhere cannot attach it
                XShmAttach(display_, &shm_);
                shmAttached_ = errors.sync() == 0;
                if (!shmAttached_) shmdt(memory);
            }
            // Gone once both sides have let go of it, whatever way the program ends.
            if (shm_.shmid >= 0) shmctl(shm_.shmid, IPC_RMID, nullptr);
            if (!shmAttached_) {
                image_->data = nullptr;
                XDestroyImage(image_);
                image_ = nullptr;
                shmRefused_ = true;
            }
        }
    }
    if (!image_) {
        image_ = XCreateImage(display_, visual_, unsigned(depth_), ZPixmap, 0, nullptr,
                              unsigned(place_.width), unsigned(place_.height), 32, 0);
        if (!image_) return false;
        imageMemory_.assign(std::size_t(image_->bytes_per_line) * image_->height, 0);
        image_->data = imageMemory_.data();
    }
    int bits = image_->bits_per_pixel;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        dropImage();
        return false;
    }
    return true;
}

void XlibPresenter::dropImage() {
    if (!image_) return;
    if (shmAttached_) {
        completionAwaited_ = false; // the detach's round trip waits for the server
        XShmDetach(display_, &shm_);
        XSync(display_, False);
        shmdt(shm_.shmaddr);
        shmAttached_ = false;
    }
    image_->data = nullptr; // ours, not Xlib's to free
    XDestroyImage(image_);
    image_ = nullptr;
    imageMemory_.clear();
}

// A colour's pixel value: worked out from the channel masks on a TrueColor display, and
// on a DirectColor one, whose colour maps hold a straight ramp as SDL makes them. Asked of
// the window's colour map elsewhere, the 8-bit levels the other devices show; when the map
// has no cell free, the nearest colour it holds.
unsigned long XlibPresenter::pixelOf(const Rgb6& c) {
    if (!mapsColours_)
        return channel(c.red, visual_->red_mask) | channel(c.green, visual_->green_mask) |
               channel(c.blue, visual_->blue_mask);
    XColor colour{};
    colour.red = std::uint16_t(eightBitLevel(c.red) * 257);
    colour.green = std::uint16_t(eightBitLevel(c.green) * 257);
    colour.blue = std::uint16_t(eightBitLevel(c.blue) * 257);
    if (XAllocColor(display_, colormap_, &colour)) {
        allocatedColours_.push_back(colour.pixel);
        return colour.pixel;
    }
    if (mapCells_.empty()) {
        mapCells_.resize(std::size_t(std::max(visual_->map_entries, 1)));
        for (std::size_t i = 0; i < mapCells_.size(); ++i) mapCells_[i].pixel = i;
        XQueryColors(display_, colormap_, mapCells_.data(), int(mapCells_.size()));
    }
    XColor nearest = *std::min_element(mapCells_.begin(), mapCells_.end(), [&](const XColor& a, const XColor& b) {
        return distance(a, colour) < distance(b, colour);
    });
    // Held, where it is a cell others share, so that it stays as it is while shown.
    if (XAllocColor(display_, colormap_, &nearest)) allocatedColours_.push_back(nearest.pixel);
    return nearest.pixel;
}

bool XlibPresenter::setColours(const Palette& palette) {
    if (coloursSet_ && coloursOf_ == palette) return false;
    freeColours();
    for (int a = 0; a < kAttributeCount; ++a) colours_[a] = std::uint32_t(pixelOf(palette[a]));
    black_ = pixelOf(Rgb6{0, 0, 0});
    mapCells_.clear(); // another client may change them before the next palette
    coloursOf_ = palette;
    coloursSet_ = true;
    return true;
}

void XlibPresenter::freeColours() {
    if (!allocatedColours_.empty())
        XFreeColors(display_, colormap_, allocatedColours_.data(), int(allocatedColours_.size()), 0);
    allocatedColours_.clear();
    coloursSet_ = false;
}

void XlibPresenter::show(GivenPicture& given) {
    if (!image_) { // a window too small shows nothing, until it grows
        given.shownVersion = given.latestVersion;
        return;
    }
    awaitCompletion(); // before the image is written again
    if (setColours(*given.palette)) given.redrawWanted = true; // every pixel has its colour anew
    if (given.redrawWanted) {
        shown_.forget();
        fillBorders();
        given.redrawWanted = false;
    }
    auto changes = shown_.takeChanges(*given.pixels, *given.palette, *given.rowVersions,
                                       given.latestVersion);
    given.shownVersion = given.latestVersion;
    for (std::size_t i = 0; i < changes.size(); ++i)
        drawRect(*given.pixels, changes[i], i + 1 == changes.size());
    XFlush(display_);
}

// The server says it has read the image with an event after the last image of a present
// (the images are read in order). By then, a frame later, the event is mostly in already.
// A server that never sends it (an error instead, the window gone) is waited for no
// longer than a second.
void XlibPresenter::awaitCompletion() {
    const auto giveUpAt = Clock::now() + std::chrono::seconds(1);
    while (completionAwaited_ && Clock::now() < giveUpAt) {
        if (XPending(display_) == 0) {
            pollfd connection{ConnectionNumber(display_), POLLIN, 0};
            auto left = std::chrono::ceil<std::chrono::milliseconds>(giveUpAt - Clock::now());
            poll(&connection, 1, int(std::max<long long>(left.count(), 0)));
        }
        while (completionAwaited_ && XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (!takeCompletion(event)) otherEvent_(event);
        }
    }
    completionAwaited_ = false;
}

bool XlibPresenter::takeCompletion(const XEvent& event) {
    if (shmCompletion_ == 0 || event.type != shmCompletion_) return false;
    completionAwaited_ = false;
    return true;
}

// Black around the picture, the window's own background left nowhere.
void XlibPresenter::fillBorders() {
    XSetForeground(display_, gc_, black_);
    const OutputRect& p = place_;
    XRectangle borders[] = {
        {0, 0, std::uint16_t(width_), std::uint16_t(p.y)},
        {0, std::int16_t(p.y + p.height), std::uint16_t(width_), std::uint16_t(height_ - p.y - p.height)},
        {0, std::int16_t(p.y), std::uint16_t(p.x), std::uint16_t(p.height)},
        {std::int16_t(p.x + p.width), std::int16_t(p.y), std::uint16_t(width_ - p.x - p.width),
         std::uint16_t(p.height)},
    };
    XFillRectangles(display_, window_, gc_, borders, 4);
}

// One changed rectangle of the picture, scaled into the image and sent; the last of a
// present asks for the server's word that it has read the image.
void XlibPresenter::drawRect(const Framebuffer& pixels, const PictureRect& change, bool last) {
    const OutputRect& p = place_;
    // A picture column x starts at this output column, a row y at this output row.
    auto outputX = [&](int x) { return (x * p.width + kScreenWidth - 1) / kScreenWidth; };
    auto outputY = [&](int y) { return (y * p.height + kScreenHeight - 1) / kScreenHeight; };
    int left = outputX(change.x), top = outputY(change.y);
    int width = outputX(change.x + change.width) - left;
    int height = outputY(change.y + change.height) - top;
    if (width <= 0 || height <= 0) return;
    const int bytes = image_->bits_per_pixel / 8;
    const bool swap = (image_->byte_order == LSBFirst) != nativeByteOrderIsLsbFirst();
    const std::uint8_t* lastRow = nullptr;
    int lastSourceRow = -1;
    for (int y = top; y < top + height; ++y) {
        auto* row = reinterpret_cast<std::uint8_t*>(image_->data) + std::size_t(y) * image_->bytes_per_line +
                    std::size_t(left) * bytes;
        int sourceRow = y * kScreenHeight / p.height;
        if (sourceRow == lastSourceRow) { // the same picture row, scaled up
            std::memcpy(row, lastRow, std::size_t(width) * bytes);
            continue;
        }
        const std::uint8_t* source = &pixels[std::size_t(sourceRow) * kScreenWidth];
        const int* column = &sourceColumn_[left];
        if (bytes == 4 && !swap) {
            auto* target = reinterpret_cast<std::uint32_t*>(row);
            for (int i = 0; i < width; ++i) target[i] = colours_[source[column[i]]];
        } else if (bytes == 1) { // a colour map's cells
            for (int i = 0; i < width; ++i) row[i] = std::uint8_t(colours_[source[column[i]]]);
        } else {
            for (int i = 0; i < width; ++i) {
                std::uint32_t value = colours_[source[column[i]]];
                std::uint8_t* out = row + std::size_t(i) * bytes;
                for (int b = 0; b < bytes; ++b) { // in the image's own byte order
                    int shift = image_->byte_order == LSBFirst ? 8 * b : 8 * (bytes - 1 - b);
                    out[b] = std::uint8_t(value >> shift);
                }
            }
        }
        lastSourceRow = sourceRow;
        lastRow = row;
    }
    if (shmAttached_) {
        XShmPutImage(display_, window_, gc_, image_, left, top, p.x + left, p.y + top, unsigned(width),
                     unsigned(height), last ? True : False);
        completionAwaited_ = completionAwaited_ || last;
    } else {
        XPutImage(display_, window_, gc_, image_, left, top, p.x + left, p.y + top, unsigned(width),
                  unsigned(height));
    }
}
