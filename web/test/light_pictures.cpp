// The Light's pictures of the web build against the desktop's: every line of
// tests/fixtures/light_pictures.txt (the path is the first argument) must equal this build's,
// for the plain and for the fast rebuild, and so must the distances near halves (the last line).
// Runs under node (web/test/light_pictures.test.js).

#include <cfloat>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "testing/light_pictures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: light_pictures FIXTURE\n");
        return 2;
    }
    std::ifstream file(argv[1]);
    std::vector<std::string> kept;
    for (std::string line; std::getline(file, line);) kept.push_back(line);
    if (kept.size() != light_picture_settings().size() + 1) {
        std::fprintf(stderr, "%s: %zu lines for %zu settings and the near-half distances\n", argv[1], kept.size(),
                     light_picture_settings().size());
        return 1;
    }
    int differing = 0;
    if (const std::string near_halves = near_half_distance_line(); near_halves != kept.back()) {
        ++differing;
        std::fprintf(stderr, "distances near halves: expected %s, got %s\n", kept.back().c_str(), near_halves.c_str());
    }
    kept.pop_back();

    // Lights need an open screen; here it is served by a page without a canvas.
    if (!open_screen(800, 600, 32)) {
        std::fprintf(stderr, "no screen: %s\n", screen_failure_reason().c_str());
        return 1;
    }
    for (const bool fast : {false, true}) {
        const std::vector<std::string> lines = light_picture_lines(fast);
        for (std::size_t i = 0; i < kept.size(); ++i) {
            if (i < lines.size() && lines[i] == kept[i]) continue;
            ++differing;
            std::fprintf(stderr, "%s rebuild: expected %s, got %s\n", fast ? "fast" : "per-pixel", kept[i].c_str(),
                         i < lines.size() ? lines[i].c_str() : "nothing");
        }
    }
    close_screen();
    std::printf("%zu pictures and the near-half distances, long double of %d significand bits: %d differ from the desktop's\n",
                kept.size(), LDBL_MANT_DIG, differing);
    return differing == 0 ? 0 : 1;
}
