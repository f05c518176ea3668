#include "platform/drawing/recorded_drawing.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/drawing/band_threads.h"
#include "platform/drawing/stored_rows.h"

namespace {

// A band of SCREEN_BAND_ROWS (16) rows of an 800-pixel screen is 50 KiB of each image it touches:
// the background, two pictures and the screen stay in a core's second-level cache. Its 38 bands
// a frame keep four to six threads busy to the end; bands of 8 and of 64 rows came out slower.
// A program that draws on a locked screen for ever must not record for ever: beyond this many
// operations the recording runs, as it would at an unlock.
constexpr std::size_t MAX_RECORDED = 256;

struct Recorded {
    enum class Kind { put, text } kind;
    PutRows put;
    TextRows text;              // its bytes are set just before the recording runs
    std::size_t text_offset;    // where its bytes start in Recording::text_bytes
    std::uint64_t source_digest = 0;  // debug builds: the put's source pixels when recorded
};

// A recorded put reads its source when the recording runs (put_image's rule in image.h). Debug
// builds keep a digest of the pixels a put reads and compare it when the put runs, so that a
// program that breaks the rule stops with a message instead of showing a frame it never drew.
// The rows are read here without image_row, which would run the recording itself.
#ifdef NDEBUG
constexpr bool CHECK_SOURCES = false;
#else
constexpr bool CHECK_SOURCES = true;
#endif

std::uint64_t digest_of_source(const PutRows& put) {
    const DrawArea& area = put.area;
    std::uint64_t digest = 0xCBF29CE484222325u;  // 64-bit FNV-1a
    for (std::int64_t row = area.first_row; row < area.end_row; ++row) {
        const std::uint32_t* words = stored_row(*put.source, static_cast<int>(row - area.top));
        for (std::int64_t column = area.first_column; column < area.end_column; ++column) {
            digest = (digest ^ words[column - area.left]) * 0x100000001B3u;
        }
    }
    return digest;
}

void check_source_unchanged(const Recorded& operation) {
    if (!CHECK_SOURCES || operation.kind != Recorded::Kind::put || digest_of_source(operation.put) == operation.source_digest) return;
    std::fprintf(stderr,
                 "put_image: the source of a put onto the locked screen changed before the screen was unlocked; "
                 "the put reads its source at the unlock (image.h)\n");
    std::abort();
}

// Only the thread that holds the screen lock records, so one recording serves every thread; the
// screen lock guards it.
struct Recording {
    std::vector<Recorded> operations;
    std::string text_bytes;
    std::int64_t first_row = 0;
    std::int64_t end_row = 0;
};
Recording recording;

void run_band(void* context, int first, int end) {
    const auto& taken = *static_cast<const Recording*>(context);
    const std::int64_t first_row = taken.first_row + first;
    const std::int64_t end_row = taken.first_row + end;
    // Row by row, every operation in turn: the row of each image stays in the first-level cache
    // from one operation to the next.
    for (std::int64_t row = first_row; row < end_row; ++row) {
        for (const Recorded& operation : taken.operations) {
            // Most texts cover a few rows only: the rest pass them by here, at no call's cost.
            const DrawArea& area = operation.kind == Recorded::Kind::put ? operation.put.area : operation.text.area;
            if (row < area.first_row || row >= area.end_row) continue;
            if (operation.kind == Recorded::Kind::put) {
                put_rows(operation.put, row, row + 1);
            } else {
                text_rows(operation.text, row, row + 1);
            }
        }
    }
}

void run_recording();

// Adds one operation; false, with the recording as it was, when memory runs out.
bool add(Recorded operation, std::string_view bytes, const DrawArea& area) {
    if (recording.operations.size() >= MAX_RECORDED) run_recording();
    try {
        // Room for the push below, grown by doubling; the capacity stays from frame to frame.
        if (recording.operations.size() == recording.operations.capacity()) {
            recording.operations.reserve(std::max<std::size_t>(16, 2 * recording.operations.capacity()));
        }
        operation.text_offset = recording.text_bytes.size();
        recording.text_bytes.append(bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const bool first = recording.operations.empty();
    recording.operations.push_back(operation);
    recording.first_row = first ? area.first_row : std::min(recording.first_row, area.first_row);
    recording.end_row = first ? area.end_row : std::max(recording.end_row, area.end_row);
    recorded_drawing_runner = run_recording;
    return true;
}

}  // namespace

void record_put(const PutRows& put) {
    if (add({Recorded::Kind::put, put, {}, 0, CHECK_SOURCES ? digest_of_source(put) : 0}, {}, put.area)) return;
    run_recorded_drawing();
    put_rows(put, put.area.first_row, put.area.end_row);
}

void record_text(const TextRows& text) {
    if (add({Recorded::Kind::text, {}, text, 0}, text.bytes, text.area)) return;
    run_recorded_drawing();
    text_rows(text, text.area.first_row, text.area.end_row);
}

namespace {

void run_recording() {
    // Cleared first: the rows' own image_row calls on this thread must not start it again.
    recorded_drawing_runner = nullptr;
    if (recording.operations.empty()) return;
    // The bytes no longer move, so the texts can point into them.
    for (Recorded& operation : recording.operations) {
        check_source_unchanged(operation);
        if (operation.kind == Recorded::Kind::text) {
            operation.text.bytes = std::string_view(recording.text_bytes).substr(operation.text_offset, operation.text.bytes.size());
        }
    }
    // The screen's bands, each on its thread of every frame, wherever the recording starts.
    run_in_aligned_bands_of(static_cast<int>(recording.end_row - recording.first_row), SCREEN_BAND_ROWS,
                            static_cast<int>(recording.first_row), run_band, &recording);
    // The capacity stays for the next frame.
    recording.operations.clear();
    recording.text_bytes.clear();
}

}  // namespace
