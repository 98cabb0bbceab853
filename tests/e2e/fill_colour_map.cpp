// fill_colour_map: takes every cell of the default colour map that is free, as cells of
// its own that no one else can share, and stores in them the grey levels the map lacks,
// from black up. Then prints what the map holds, a cell a line: "PIXEL RED GREEN BLUE",
// 8-bit levels, and keeps its cells until killed.
#include <X11/Xlib.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <vector>

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "fill_colour_map: cannot open the display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const Colormap map = DefaultColormap(display, screen);
    const std::size_t entries = std::size_t(DefaultVisual(display, screen)->map_entries);
    auto mapColours = [&] {
        std::vector<XColor> all(entries);
        for (std::size_t i = 0; i < entries; ++i) all[i].pixel = i;
        XQueryColors(display, map, all.data(), int(entries));
        return all;
    };
    std::set<int> greys; // the grey levels the map holds already
    for (const XColor& c : mapColours())
        if (c.red == c.green && c.green == c.blue) greys.insert(c.red >> 8);
    // Cells are given all at once or not at all: as many as there are free.
    std::vector<unsigned long> cells(entries);
    unsigned count = unsigned(entries);
    while (count > 0 && !XAllocColorCells(display, map, False, nullptr, 0, cells.data(), count))
        --count;
    std::vector<XColor> stored;
    for (int level = 0; level < 256 && stored.size() < count; ++level) {
        if (greys.count(level)) continue;
        XColor grey{};
        grey.pixel = cells[stored.size()];
        grey.red = grey.green = grey.blue = std::uint16_t(level * 257);
        grey.flags = DoRed | DoGreen | DoBlue;
        stored.push_back(grey);
    }
    XStoreColors(display, map, stored.data(), int(stored.size()));
    for (const XColor& c : mapColours())
        std::printf("%lu %d %d %d\n", c.pixel, c.red >> 8, c.green >> 8, c.blue >> 8);
    std::fflush(stdout);
    for (;;) { // the cells are ours while the connection lasts
        XEvent event;
        XNextEvent(display, &event);
    }
}
