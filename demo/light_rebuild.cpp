// The fast rebuild: the ring of each quadrant row, the portable kernels and the choice of kernel.

#include "demo/light_rebuild.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "demo/light_rule.h"
#include "platform/row_bands.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// The smallest r ≥ 0 with r² ≥ value.
std::int64_t ceil_sqrt(std::int64_t value) {
    if (value <= 0) return 0;
    auto root = static_cast<std::int64_t>(std::ceil(std::sqrt(static_cast<double>(value))));
    while (root > 0 && (root - 1) * (root - 1) >= value) --root;
    while (root * root < value) ++root;
    return root;
}

// min(ceil_sqrt(bound − dy²), limit), 0 where dy² reaches the bound.
std::int32_t ring_edge_at(std::int64_t bound, std::int32_t limit, std::int64_t dy_squared) {
    if (bound <= dy_squared) return 0;
    return static_cast<std::int32_t>(std::min<std::int64_t>(ceil_sqrt(bound - dy_squared), limit));
}

// ring_edge_at for dy rising from a first row on (0 unless given): the edge only moves inwards,
// so all the rows together take as many steps as it starts out from the centre, and one square
// root.
class RingEdge {
public:
    RingEdge(std::int64_t bound, std::int32_t limit, std::int64_t first_dy_squared = 0)
        : bound_(bound), column_(ring_edge_at(bound, limit, first_dy_squared)) {}

    std::int32_t at(std::int64_t dy_squared) {
        while (column_ > 0 && std::int64_t{column_ - 1} * (column_ - 1) + dy_squared >= bound_) --column_;
        return column_;
    }

private:
    std::int64_t bound_;
    std::int32_t column_;
};

struct KernelTable {
    std::array<RebuildKernel, 4> kernels{};
    std::size_t count = 0;
};

const KernelTable& kernel_table() {
    static const KernelTable table = [] {
        KernelTable found;
        found.kernels[found.count++] = {"portable", alpha_span_portable, expand_row_portable, expand_row_portable,
                                        transpose_block_portable};
#if defined(__x86_64__)
        found.kernels[found.count++] = {"sse2", alpha_span_sse2, expand_row_sse2, expand_row_sse2, transpose_block_sse2};
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
            found.kernels[found.count++] = {"avx2", alpha_span_avx2, expand_row_avx2<false>, expand_row_avx2<true>,
                                            transpose_block_sse2};
        }
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
            __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq")) {
            found.kernels[found.count++] = {"avx512", alpha_span_avx512, expand_row_avx512<false>, expand_row_avx512<true>,
                                            transpose_block_avx512};
        }
#endif
        return found;
    }();
    return table;
}

// The expansion of the quadrant rows into the picture's rows, shared out in bands.
struct Expansion {
    const RebuildKernel* kernel;
    Image* image;
    const std::uint8_t* quadrant_rows;  // ROW_PITCH apart
    std::int32_t height;
    std::int32_t width;
    std::int32_t centre_x;
    std::int32_t centre_y;
    std::uint32_t colour;
    // The columns of each row to write, or null for every column.
    const RowSpan* written;
};

// Stores of whole 64-byte lines: a written span is widened to them.
constexpr std::int32_t LINE_PIXELS = 16;

// The columns of a row whose alpha is not 0, where its ring ends `reach` columns from the centre.
RowSpan span_within(std::int32_t reach, std::int32_t centre_x, std::int32_t width) {
    if (reach == 0) return RowSpan{0, 0};
    return RowSpan{static_cast<std::uint16_t>(std::max(0, centre_x - reach + 1)),
                   static_cast<std::uint16_t>(std::min(width, centre_x + reach))};
}

// The columns of both spans and those between: what a rebuild over an old picture writes.
RowSpan union_of(RowSpan old, RowSpan now) {
    if (old.first >= old.end) return now;
    if (now.first >= now.end) return old;
    return RowSpan{std::min(old.first, now.first), std::max(old.end, now.end)};
}

// A span, never empty, widened to whole lines within a row `width` wide. A span always holds the
// centre's column, so the row's mirror stays within it.
struct Columns {
    std::int32_t first;
    std::int32_t end;
};
Columns whole_lines(RowSpan span, std::int32_t width) {
    return {span.first / LINE_PIXELS * LINE_PIXELS, std::min(width, (span.end + LINE_PIXELS - 1) / LINE_PIXELS * LINE_PIXELS)};
}

constexpr std::int32_t ROW_PITCH = LIGHT_SIDE / 2 + ALPHA_SPAN_SPILL + 48;
static_assert(ROW_PITCH % 64 == 0);
// A band of 16 picture rows is 64 KiB of stores: enough to keep the helpers' claims few, small
// enough that the last band does not keep the caller waiting.
constexpr int EXPANSION_BAND_ROWS = 16;

// Whether the picture's pixels outside `spans` are alpha 0 of `colour`: read where a row's span
// leaves its first column out, which every pixel outside the spans shares when the rebuild wrote
// them. False when no row leaves it out.
bool same_colour_outside(const Image& image, const RowSpan* spans, std::uint32_t colour) {
    for (std::uint32_t row = 0; row < image.height; ++row) {
        if (spans[row].first > 0 || spans[row].first >= spans[row].end) return image_row(&image, static_cast<int>(row))[0] == colour;
    }
    return false;
}

void expand_rows(void* context, int first, int end) {
    const auto& job = *static_cast<const Expansion*>(context);
    // How far ahead the expansion fetches its alphas: two rows gained a few per cent here.
    constexpr std::int32_t PREFETCH_ROWS = 2;
    auto dy_of = [&](std::int32_t row) { return row < job.centre_y ? job.centre_y - row : row - job.centre_y; };
    for (std::int32_t row = first; row < end; ++row) {
        const std::int32_t dy = dy_of(row);
        // The alphas of a row ahead, brought close while this one is written.
        if (row + PREFETCH_ROWS < end) {
            const std::uint8_t* const ahead = job.quadrant_rows + static_cast<std::size_t>(dy_of(row + PREFETCH_ROWS)) * ROW_PITCH;
            for (std::int32_t offset = 0; offset < ROW_PITCH; offset += 64) __builtin_prefetch(ahead + offset);
        }
        const std::uint8_t* const alphas = job.quadrant_rows + static_cast<std::size_t>(dy) * ROW_PITCH;
        if (job.written == nullptr) {
            job.kernel->expand_row(image_row(job.image, row), alphas, job.width, job.centre_x, job.colour);
            continue;
        }
        const RowSpan span = job.written[row];
        if (span.first >= span.end) continue;
        const Columns columns = whole_lines(span, job.width);
        job.kernel->expand_row(image_row(job.image, row) + columns.first, alphas, columns.end - columns.first,
                               job.centre_x - columns.first, job.colour);
    }
}

// The quadrant rows, block by block of 16 rows.
struct QuadrantRows {
    const AlphaRule* rule;
    AlphaSpanFunction alpha_span;
    TransposeBlockFunction transpose_block;
    std::uint8_t* first_row;  // rows ROW_PITCH apart
    std::int32_t reach_x;
    std::int32_t reach_y;
    std::uint8_t capped_alpha;
    bool octant;               // reach_x == reach_y: alpha(dx, dy) = alpha(dy, dx) covers the quadrant
    std::int32_t* ring_begins;  // by row
    std::int32_t* ring_ends;    // by row
    // By block: the columns left of the block where its rows differ from the fills.
    std::int32_t* left_froms;
    std::int32_t* left_tos;

    std::uint8_t* row(std::int32_t dy) const { return first_row + static_cast<std::size_t>(dy) * ROW_PITCH; }
};

// Every row of the blocks from first to end − 1, from its block's first row on in the octant.
void compute_blocks(void* context, int first, int end) {
    const auto& job = *static_cast<const QuadrantRows*>(context);
    constexpr std::int32_t ROW_PREFETCH_ROWS = 2;
    for (std::int32_t index = first; index < end; ++index) {
        const std::int32_t block = index * 16;
        const std::int32_t block_end = std::min(block + 16, job.reach_y + 1);
        // Left of the block, only the ring's columns differ from the fills: from the lowest
        // ring_begin of the block's rows to the highest end.
        std::int32_t left_from = block;
        std::int32_t left_to = 0;
        for (std::int32_t dy = block; dy < block_end; ++dy) {
            std::uint8_t* const alpha = job.row(dy);
            // The rows were last written a whole picture ago, which has pushed them out to the
            // shared cache: they are fetched for writing two rows ahead, while the arithmetic runs.
            if (dy + ROW_PREFETCH_ROWS < block_end) {
                std::uint8_t* const ahead = alpha + ROW_PREFETCH_ROWS * ROW_PITCH;
                for (std::int32_t offset = 0; offset < ROW_PITCH; offset += 64) __builtin_prefetch(ahead + offset, 1);
            }
            const std::int32_t ring_begin = job.ring_begins[dy];
            const std::int32_t ring_end = job.ring_ends[dy];
            const std::int32_t begin = job.octant ? std::min(std::max(ring_begin, block), ring_end) : ring_begin;
            std::fill(alpha, alpha + std::min(ring_begin, ring_end), job.capped_alpha);
            if (begin < ring_end) {
                job.alpha_span(*job.rule, dy, begin, ring_end, alpha);
                if (dy == 0 && begin == 0) alpha[0] = exact_alpha(*job.rule, 0, 0);
            }
            std::fill(alpha + ring_end, alpha + job.reach_x + 1, std::uint8_t{0});
            if (ring_begin < ring_end) {
                left_from = std::min(left_from, ring_begin);
                left_to = std::max(left_to, std::min(ring_end, block));
            }
        }
        job.left_froms[index] = left_from;
        job.left_tos[index] = left_to;
    }
}

// The part of each row of the blocks from first to end − 1 left of its block, from the rows above.
void transpose_blocks(void* context, int first, int end) {
    const auto& job = *static_cast<const QuadrantRows*>(context);
    for (std::int32_t index = first; index < end; ++index) {
        const std::int32_t block = index * 16;
        const std::int32_t block_end = std::min(block + 16, job.reach_y + 1);
        const std::int32_t left_from = job.left_froms[index];
        const std::int32_t left_to = job.left_tos[index];
        if (left_from >= left_to) continue;
        if (block_end - block < 16) {
            // The last block, of fewer than 16 rows: column by column.
            for (std::int32_t dy = block; dy < block_end; ++dy) {
                std::uint8_t* const alpha = job.row(dy);
                for (std::int32_t dx = left_from; dx < left_to; ++dx) alpha[dx] = job.row(dx)[dy];
            }
            continue;
        }
        std::uint8_t* const block_rows = job.row(block);
        for (std::int32_t above = left_from / 16 * 16; above < left_to; above += 16) {
            // The next block's rows were written blocks ago; their lines are brought close now.
            if (above + 16 < left_to) {
                const std::uint8_t* const next = job.row(above + 16) + block;
                for (std::int32_t i = 0; i < 16; ++i) __builtin_prefetch(next + i * ROW_PITCH);
            }
            job.transpose_block(job.row(above) + block, block_rows + above, ROW_PITCH);
        }
    }
}

// Bands of picture rows, each row from its own quadrant row computed whole (as far as the columns
// written need) on the thread that takes the band: nothing one thread computes is read by
// another, and the bands follow the screen's, so the thread that writes a row is the one that
// blends it in the frames after. Used where the rebuild has helpers: there, moving the octant's
// rows between cores for the transposes and the expansion, and the picture's rows to the
// frame's threads, cost more than computing each quadrant row twice.
struct WholeRows {
    const AlphaRule* rule;  // without earlier rows: unsure pixels are mended exactly
    AlphaSpanFunction alpha_span;
    const RebuildKernel* kernel;
    Image* image;
    std::int64_t ring_start;
    std::int64_t ring_end;
    std::int32_t reach_x;
    std::uint8_t capped_alpha;
    std::int32_t width;
    std::int32_t height;
    std::int32_t centre_x;
    std::int32_t centre_y;
    std::uint32_t colour;
    // By picture row: the spans the picture was last built with, replaced here by the new ones.
    RowSpan* spans;
    // Whether every pixel outside the old spans holds this colour at alpha 0, so that only their
    // columns and the new ones' are written; else every column is.
    bool over_last;
    // The picture rows written through the caches, from first_cached to end_cached − 1: those the
    // frames show where the Light is. The others are written around the caches.
    std::int32_t first_cached;
    std::int32_t end_cached;
};

std::int32_t dy_of(const WholeRows& job, std::int32_t row) { return std::abs(row - job.centre_y); }

bool through_caches(const WholeRows& job, std::int32_t row) { return row >= job.first_cached && row < job.end_cached; }

// Rows of a band whose ring edges are followed together, from the one nearest the centre.
constexpr std::int32_t EDGE_ROWS = 32;

// The ring's edges of picture rows first to end − 1 (at most EDGE_ROWS), by dy from `nearest`,
// the least dy among them, on.
struct BandEdges {
    std::int32_t nearest;
    std::int32_t begins[EDGE_ROWS];
    std::int32_t ends[EDGE_ROWS];
};

void follow_edges(const WholeRows& job, std::int32_t first, std::int32_t end, BandEdges& edges) {
    const std::int32_t nearest = first <= job.centre_y && job.centre_y < end ? 0 : std::min(dy_of(job, first), dy_of(job, end - 1));
    const std::int32_t farthest = std::max(dy_of(job, first), dy_of(job, end - 1));
    const std::int64_t nearest_squared = std::int64_t{nearest} * nearest;
    RingEdge begin_edge(job.ring_start, job.reach_x + 1, nearest_squared);
    RingEdge end_edge(job.ring_end, job.reach_x + 1, nearest_squared);
    edges.nearest = nearest;
    for (std::int32_t dy = nearest; dy <= farthest; ++dy) {
        const std::int64_t dy_squared = std::int64_t{dy} * dy;
        edges.begins[dy - nearest] = begin_edge.at(dy_squared);
        edges.ends[dy - nearest] = end_edge.at(dy_squared);
    }
}

// Picture rows first to end − 1, each from its quadrant row computed here.
void compute_whole_rows(void* context, int first, int end) {
    const auto& job = *static_cast<const WholeRows*>(context);
    alignas(64) std::uint8_t alpha[ROW_PITCH];
    BandEdges edges{};
    bool around_caches = false;
    for (std::int32_t row = first; row < end; ++row) {
        if ((row - first) % EDGE_ROWS == 0) follow_edges(job, row, std::min(end, row + EDGE_ROWS), edges);
        const std::int32_t dy = dy_of(job, row);
        const std::int32_t ring_begin = edges.begins[dy - edges.nearest];
        const std::int32_t ring_end = edges.ends[dy - edges.nearest];
        const RowSpan span = span_within(ring_end, job.centre_x, job.width);
        const RowSpan old = job.spans[row];
        job.spans[row] = span;
        // Where the old span or the new one lies, widened to whole lines; every column without
        // the old spans.
        Columns columns{0, job.width};
        if (job.over_last) {
            const RowSpan both = union_of(old, span);
            if (both.first >= both.end) continue;
            columns = whole_lines(both, job.width);
        }
        const std::int32_t from = columns.first;
        const std::int32_t to = columns.end;
        // The next row's lines over the same columns are fetched for writing while this row's
        // alphas are computed and its pixels written: each row lies on a page of its own, where
        // the processor's own prefetching starts afresh. Not the rows written around the caches.
        if (row + 1 < end && through_caches(job, row + 1)) {
            const std::uint32_t* const next = image_row(static_cast<const Image*>(job.image), row + 1);
            for (std::int32_t column = from; column < to; column += LINE_PIXELS) __builtin_prefetch(next + column, 1);
        }
        // The alphas the columns from..to − 1 need, at |column − centre_x|.
        const std::int32_t needed = std::max(job.centre_x - from, to - 1 - job.centre_x) + 1;
        const std::int32_t fill_end = std::min(ring_end, needed);
        std::fill(alpha, alpha + std::min(ring_begin, fill_end), job.capped_alpha);
        if (ring_begin < fill_end) {
            job.alpha_span(*job.rule, dy, ring_begin, fill_end, alpha);
            if (dy == 0 && ring_begin == 0) alpha[0] = exact_alpha(*job.rule, 0, 0);
        }
        std::fill(alpha + fill_end, alpha + std::max(fill_end, needed), std::uint8_t{0});
        const bool cached = through_caches(job, row);
        around_caches = around_caches || !cached;
        const ExpandRowFunction expand = cached ? job.kernel->expand_row : job.kernel->expand_row_around_caches;
        expand(image_row(job.image, row) + from, alpha, to - from, job.centre_x - from, job.colour);
    }
    if (around_caches) finish_stores_around_caches();
}

// For rules outside the kernels' bounds: light_alpha at every pixel.
void alpha_span_exact(const AlphaRule& rule, std::int32_t dy, std::int32_t begin, std::int32_t end, std::uint8_t* alpha) {
    for (std::int32_t dx = begin; dx < end; ++dx) alpha[dx] = exact_alpha(rule, dy, dx);
}

// What every rebuild of a LIGHT_SIDE square picture knows before its rule: the centre and how
// far the quadrant reaches from it.
struct PictureGeometry {
    std::int32_t width;
    std::int32_t height;
    std::int32_t centre_x;
    std::int32_t centre_y;
    std::int32_t reach_x;
    std::int32_t reach_y;
    std::int64_t past_every_pixel;  // a squared distance beyond every pixel's
};

PictureGeometry light_picture_geometry() {
    constexpr std::int32_t width = LIGHT_SIDE;
    constexpr std::int32_t height = LIGHT_SIDE;
    const auto centre_x = static_cast<std::int32_t>(nearest(width / 2.0L));
    const auto centre_y = static_cast<std::int32_t>(nearest(height / 2.0L));
    const std::int32_t reach_x = std::max(centre_x, width - 1 - centre_x);
    const std::int32_t reach_y = std::max(centre_y, height - 1 - centre_y);
    const std::int64_t past_every_pixel = std::int64_t{reach_x} * reach_x + std::int64_t{reach_y} * reach_y + 1;
    return {width, height, centre_x, centre_y, reach_x, reach_y, past_every_pixel};
}

// The ring of squared distances where alpha can change: below start every distance rounds to at
// most `capped` (alpha capped_alpha, min(I, 255)), from end on to at least the intensity (alpha
// 0). Without the fast kernels the ring is every pixel.
struct Ring {
    std::int64_t start;
    std::int64_t end;
    std::uint8_t capped_alpha;
};

// The bounds keep a relative margin of 2^-40 from the exact boundaries, far more than the
// double arithmetic here can miss by.
Ring ring_of(std::uint32_t intensity, double falloff, bool fast, std::int64_t past_every_pixel) {
    if (!fast) return {0, past_every_pixel, 0};
    const double capped = intensity > 255 ? intensity - 255.0 : 0.0;
    const auto capped_alpha = static_cast<std::uint8_t>(std::min<std::uint32_t>(intensity, 255));
    const double inner = (capped + 0.5) / falloff;
    const double outer = (intensity - 0.5) / falloff;
    const double limit = static_cast<double>(past_every_pixel);
    std::int64_t start = static_cast<std::int64_t>(std::floor(std::min(inner * inner * (1 - 0x1p-40), limit)));
    std::int64_t end = 0;
    if (intensity != 0) end = static_cast<std::int64_t>(std::ceil(std::min(outer * outer * (1 + 0x1p-40), limit))) + 1;
    end = std::min(end, past_every_pixel);
    start = std::min(start, end);
    return {start, end, capped_alpha};
}

// One rebuild as either way takes it.
struct Rebuild {
    Light& light;
    Image* image;
    const RebuildKernel& kernel;
    PictureGeometry geometry;
    AlphaRule rule;  // without earlier rows
    AlphaSpanFunction alpha_span;
    Ring ring;
    // The spans the picture was last built with, where every pixel outside them holds this
    // colour at alpha 0; null where the picture is written whole.
    const RowSpan* last;
};

// Each picture row from its own quadrant row, on the thread that blends the row onto the screen.
void rebuild_whole_where_expanded(const Rebuild& job) {
    const PictureGeometry& g = job.geometry;
    const Light& light = job.light;
    // Each row's span goes straight into the picture's own store, from the thread that writes
    // the row, which is the one that reads it back at the next rebuild and in the frames'
    // puts: copied through this thread, the spans would travel between cores twice.
    RowSpan* const store = span_store_to_fill(job.image);
    static thread_local std::vector<RowSpan> spans;
    if (store == nullptr) spans.resize(static_cast<std::size_t>(g.height));
    const auto shown_row = [&](std::int64_t screen_row) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(screen_row - light.y, 0, g.height));
    };
    const bool over_last = store != nullptr && job.last != nullptr;
    WholeRows whole{&job.rule,
                    job.alpha_span,
                    &job.kernel,
                    job.image,
                    job.ring.start,
                    job.ring.end,
                    g.reach_x,
                    job.ring.capped_alpha,
                    g.width,
                    g.height,
                    g.centre_x,
                    g.centre_y,
                    light.colour,
                    store != nullptr ? store : spans.data(),
                    over_last,
                    // Every row through the caches where every column is written: that follows a
                    // write of other pixels, which may have left the rows in the caches, and
                    // stores around the caches then cost twice as much as through them.
                    over_last ? shown_row(0) : 0,
                    over_last ? shown_row(light.view_height) : g.height};
    // Each band of rows on the thread that blends them onto the screen in the next frames,
    // where the Light is drawn at its place: the rows written stay in that thread's cache.
    run_in_screen_aligned_bands(g.height, light.y, compute_whole_rows, &whole);
    if (store != nullptr) note_filled_spans(job.image);
}

// This thread's quadrant rows of the octant way, ROW_PITCH apart from a 64-byte line on.
std::uint8_t* quadrant_row_buffer(std::int32_t reach_y) {
    static thread_local std::vector<std::uint8_t> rows;
    rows.resize(static_cast<std::size_t>(reach_y + 1) * ROW_PITCH + 64);
    return rows.data() + (64 - reinterpret_cast<std::uintptr_t>(rows.data()) % 64) % 64;
}

// The quadrant rows from first_row on, for `rule`, with each row's ring edges found.
QuadrantRows quadrant_rows_of(const Rebuild& job, const AlphaRule& rule, std::uint8_t* first_row) {
    const std::int32_t reach_x = job.geometry.reach_x;
    const std::int32_t reach_y = job.geometry.reach_y;
    static thread_local std::vector<std::int32_t> edges;
    const std::int32_t blocks = (reach_y + 16) / 16;
    edges.resize(static_cast<std::size_t>(reach_y + 1) * 2 + static_cast<std::size_t>(blocks) * 2);
    QuadrantRows quadrant{&rule, job.alpha_span, job.kernel.transpose_block, first_row, reach_x, reach_y,
                          job.ring.capped_alpha, reach_x == reach_y, edges.data(), edges.data() + reach_y + 1,
                          edges.data() + 2 * (reach_y + 1), edges.data() + 2 * (reach_y + 1) + blocks};
    // The ring's edges only move inwards from row to row, so they are followed in order here.
    RingEdge ring_begin_edge(job.ring.start, reach_x + 1);
    RingEdge ring_end_edge(job.ring.end, reach_x + 1);
    for (std::int32_t dy = 0; dy <= reach_y; ++dy) {
        const std::int64_t dy_squared = std::int64_t{dy} * dy;
        quadrant.ring_begins[dy] = ring_begin_edge.at(dy_squared);
        quadrant.ring_ends[dy] = ring_end_edge.at(dy_squared);
    }
    return quadrant;
}

// Row dy is computed from dx = its block's first row on; below that, once every block's rows
// are done, the 16 × 16 blocks of the rows above are transposed in.
void compute_quadrant(QuadrantRows& quadrant) {
    static_assert(LIGHT_SIDE / 2 % 16 == 0);
    const std::int32_t blocks = (quadrant.reach_y + 16) / 16;
    if (quadrant.octant) {
        // A block's rows read only rows of the same block, and its transposes only the part of
        // earlier blocks' rows right of their own block, which the first pass writes: so the
        // blocks are shared out, the transposes after every block's rows.
        run_in_row_bands(blocks, 1, compute_blocks, &quadrant);
        run_in_row_bands(blocks, 1, transpose_blocks, &quadrant);
    } else {
        // Each row is mended from any row above: one block after another.
        compute_blocks(&quadrant, 0, blocks);
    }
}

// The picture's rows from the quadrant rows, over the last spans' columns and the new ones'
// where the rebuild has last spans, and the new spans noted.
void expand_quadrant(const Rebuild& job, const QuadrantRows& quadrant) {
    const PictureGeometry& g = job.geometry;
    static thread_local std::vector<RowSpan> spans;
    spans.resize(static_cast<std::size_t>(g.height));
    // Each row's alpha is 0 from its ring's end on: its span is the columns nearer the centre.
    for (std::int32_t row = 0; row < g.height; ++row) {
        const std::int32_t reach = quadrant.ring_ends[row < g.centre_y ? g.centre_y - row : row - g.centre_y];
        spans[static_cast<std::size_t>(row)] = span_within(reach, g.centre_x, g.width);
    }
    static thread_local std::vector<RowSpan> written;
    if (job.last != nullptr) {
        written.resize(static_cast<std::size_t>(g.height));
        for (std::int32_t row = 0; row < g.height; ++row) {
            written[static_cast<std::size_t>(row)] = union_of(job.last[row], spans[static_cast<std::size_t>(row)]);
        }
    }
    Expansion expansion{&job.kernel, job.image, quadrant.first_row, g.height, g.width, g.centre_x, g.centre_y,
                        job.light.colour, job.last != nullptr ? written.data() : nullptr};
    run_in_row_bands(g.height, EXPANSION_BAND_ROWS, expand_rows, &expansion);
    note_transparent_outside(job.image, spans.data());
}

// On one thread: every quadrant row first, then the picture's rows.
void rebuild_octant_then_transposed(const Rebuild& job) {
    std::uint8_t* const first_row = quadrant_row_buffer(job.geometry.reach_y);
    AlphaRule rule = job.rule;
    rule.earlier_rows = first_row;
    rule.row_pitch = ROW_PITCH;
    QuadrantRows quadrant = quadrant_rows_of(job, rule, first_row);
    compute_quadrant(quadrant);
    expand_quadrant(job, quadrant);
}

}  // namespace

std::span<const RebuildKernel> runnable_rebuild_kernels() {
    const KernelTable& table = kernel_table();
    return {table.kernels.data(), table.count};
}

const RebuildKernel& chosen_rebuild_kernel() { return runnable_rebuild_kernels().back(); }

bool uses_fast_kernels(std::uint32_t intensity, double falloff) {
    return falloff >= 0x1p-16 && falloff <= 0x1p16 && intensity <= (1u << 20);
}

// In double precision √s and the product are each correctly rounded, so the distance is off by
// a relative 2^-51 at most, far inside the guard of 2^-40.
void alpha_span_portable(const AlphaRule& rule, std::int32_t dy, std::int32_t begin, std::int32_t end,
                         std::uint8_t* alpha) {
    constexpr double GUARD = 0x1p-40;
    const double dy_squared = static_cast<double>(dy) * dy;
    const double intensity = rule.intensity;
    for (std::int32_t dx = begin; dx < end; ++dx) {
        const double distance = std::sqrt(dy_squared + static_cast<double>(dx) * dx) * rule.falloff;
        const double low = std::nearbyint(distance * (1 - GUARD));
        const double high = std::nearbyint(distance * (1 + GUARD));
        alpha[dx] = low == high ? static_cast<std::uint8_t>(std::clamp(intensity - high, 0.0, 255.0))
                                : exact_alpha(rule, dy, dx);
    }
}

void transpose_block_portable(const std::uint8_t* from, std::uint8_t* to, std::int32_t pitch) {
    for (std::int32_t i = 0; i < 16; ++i) {
        for (std::int32_t j = 0; j < 16; ++j) to[j * pitch + i] = from[i * pitch + j];
    }
}

void expand_row_portable(std::uint32_t* pixels, const std::uint8_t* alpha, std::int32_t width, std::int32_t centre_x,
                         std::uint32_t colour) {
    for (std::int32_t column = 0; column < centre_x; ++column) {
        pixels[column] = static_cast<std::uint32_t>(alpha[centre_x - column]) << 24 | colour;
    }
    for (std::int32_t column = centre_x; column < width; ++column) {
        pixels[column] = static_cast<std::uint32_t>(alpha[column - centre_x]) << 24 | colour;
    }
}

// Stores around the caches are weakly ordered: they are made visible before the band is counted
// done.
void finish_stores_around_caches() {
#if defined(__x86_64__)
    _mm_sfence();
#endif
}

void rebuild(Light& light) { rebuild_with(light, chosen_rebuild_kernel()); }

QuadrantWay chosen_quadrant_way() {
    return row_band_threads() > 1 ? QuadrantWay::whole_where_expanded : QuadrantWay::octant_then_transposed;
}

void rebuild_with(Light& light, const RebuildKernel& kernel) { rebuild_with(light, kernel, chosen_quadrant_way()); }

void rebuild_with(Light& light, const RebuildKernel& kernel, QuadrantWay way) {
    if (light.is_ready != FLAG_ON) return;
    Image* image = light.image.get();
    // The picture is made LIGHT_SIDE square and never replaced; the buffers of the ways rely on it.
    if (image->width != static_cast<std::uint32_t>(LIGHT_SIDE) || image->height != static_cast<std::uint32_t>(LIGHT_SIDE)) {
        rebuild_per_pixel(light);
        return;
    }
    const PictureGeometry geometry = light_picture_geometry();
    const std::uint32_t intensity = light.intensity;
    const double falloff = light.falloff;
    const bool fast = uses_fast_kernels(intensity, falloff);
    // Where the picture already holds this colour at alpha 0 outside the spans it was last built
    // with, only the union of those and the new ones is written: outside both, every pixel stays.
    const RowSpan* const last = transparent_outside(image);
    const bool incremental = last != nullptr && same_colour_outside(*image, last, light.colour);
    const Rebuild job{light,
                      image,
                      kernel,
                      geometry,
                      AlphaRule{intensity, falloff, static_cast<float>(falloff), nullptr, 0},
                      fast ? kernel.alpha_span : alpha_span_exact,
                      ring_of(intensity, falloff, fast, geometry.past_every_pixel),
                      incremental ? last : nullptr};
    // Forgotten here, on one thread, before the bands write the rows; the spans stay stored.
    note_transparent_outside(image, nullptr);
    if (way == QuadrantWay::whole_where_expanded) {
        rebuild_whole_where_expanded(job);
    } else {
        rebuild_octant_then_transposed(job);
    }
}
