#include "MxForwardImage.h"

#include "HugePageBlock.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#if defined(__SSE2__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#include <immintrin.h>
#define MX_SECTOR_SSE2 1
#endif

namespace VoDovuzidEVE {
namespace {

const double kPi = 4.0 * std::atan(1.0);

// Sample readers: payload bytes are little-endian whatever the host. Pair is
// wide enough for two neighbouring samples.
struct Byte {
    using Pair = uint16_t;
    static constexpr int kBits = 8;
    static int32_t at(const unsigned char* s, std::size_t i) { return s[i]; }
};
struct Word {
    using Pair = uint32_t;
    static constexpr int kBits = 16;
    static int32_t at(const unsigned char* s, std::size_t i)
    {
        return int32_t(unsigned(s[2 * i]) | unsigned(s[2 * i + 1]) << 8);
    }
};

// Bilinear value from the two samples of the lower row (lo0 at the lower
// beam, lo1 at the upper) and the two of the upper row, in the order of
// operations the image definition uses, so that truncation matches exactly.
inline double bilinear(double lo0, double lo1, double hi0, double hi1, double fa, double fr)
{
    const double h = (lo1 - lo0) * fa + lo0;
    return ((hi1 - hi0) * fa + hi0 - h) * fr + h;
}

#ifdef MX_SECTOR_SSE2
// Samples i and i + 1 in one load (on a little-endian host, sample i in the
// low half).
template <class Sample>
uint32_t pairAt(const unsigned char* s, std::size_t i)
{
    typename Sample::Pair v;
    std::memcpy(&v, s + i * (sizeof v / 2), sizeof v);
    return v;
}

// The sample pairs at four offsets, one per 32-bit lane. Byte pairs go
// straight into 16-bit lanes rather than through general registers.
template <class Sample>
__m128i fourPairs(const unsigned char* s, const uint32_t* o)
{
    if constexpr (sizeof(typename Sample::Pair) == 2) {
        __m128i v = _mm_cvtsi32_si128(int(pairAt<Sample>(s, o[0])));
        v = _mm_insert_epi16(v, int(pairAt<Sample>(s, o[1])), 2);
        v = _mm_insert_epi16(v, int(pairAt<Sample>(s, o[2])), 4);
        return _mm_insert_epi16(v, int(pairAt<Sample>(s, o[3])), 6);
    } else {
        return _mm_setr_epi32(int(pairAt<Sample>(s, o[0])), int(pairAt<Sample>(s, o[1])),
                              int(pairAt<Sample>(s, o[2])), int(pairAt<Sample>(s, o[3])));
    }
}

// Two pixels of bilinear(): the same operations in the same order, on the
// lower sample and the difference to the upper one of each row (integer
// differences of samples convert to the same doubles as differences of the
// converted samples). Returns the truncated values in the two low lanes.
inline __m128i bilinearTwo(__m128i lo0, __m128i dlo, __m128i hi0, __m128i dhi, const double* fa, const double* fr)
{
    const __m128d a = _mm_loadu_pd(fa);
    const __m128d h = _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(dlo), a), _mm_cvtepi32_pd(lo0));
    const __m128d u = _mm_sub_pd(_mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(dhi), a), _mm_cvtepi32_pd(hi0)), h);
    return _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(u, _mm_loadu_pd(fr)), h));
}

// The pixels of a sector run from `from` on, one at a time.
template <class Sample>
void sectorTail(const unsigned char* data, std::size_t stride, const uint32_t* first, const double* fa,
                const double* fr, unsigned char* dst, uint32_t from, uint32_t count)
{
    for (uint32_t m = from; m < count; ++m) {
        const std::size_t o = first[m];
        const double v = bilinear(Sample::at(data, o), Sample::at(data, o + 1), Sample::at(data, o + stride),
                                  Sample::at(data, o + stride + 1), fa[m], fr[m]);
        dst[m] = static_cast<unsigned char>(static_cast<int32_t>(v));
    }
}

// One run of sector pixels. The sector's two beams are neighbouring samples,
// so each row takes one load per pixel instead of two, with no gather
// buffer; four pixels a step.
template <class Sample>
void sectorRun(const unsigned char* data, std::size_t stride, const uint32_t* first, const double* fa,
               const double* fr, unsigned char* dst, uint32_t count)
{
    const unsigned char* upper = data + stride * (sizeof(typename Sample::Pair) / 2);
    const __m128i low = _mm_set1_epi32((1 << Sample::kBits) - 1);
    const __m128i lowByte = _mm_set1_epi32(0xFF);
    uint32_t m = 0;
    for (; m + 4 <= count; m += 4) {
        const uint32_t* o = first + m;
        const __m128i lo = fourPairs<Sample>(data, o);
        const __m128i hi = fourPairs<Sample>(upper, o);
        const __m128i lo0 = _mm_and_si128(lo, low);
        const __m128i hi0 = _mm_and_si128(hi, low);
        const __m128i dlo = _mm_sub_epi32(_mm_srli_epi32(lo, Sample::kBits), lo0);
        const __m128i dhi = _mm_sub_epi32(_mm_srli_epi32(hi, Sample::kBits), hi0);
        const __m128i v01 = bilinearTwo(lo0, dlo, hi0, dhi, fa + m, fr + m);
        const __m128i v23 = bilinearTwo(_mm_shuffle_epi32(lo0, 0xEE), _mm_shuffle_epi32(dlo, 0xEE),
                                        _mm_shuffle_epi32(hi0, 0xEE), _mm_shuffle_epi32(dhi, 0xEE), fa + m + 2,
                                        fr + m + 2);
        // The low 8 bits of each value, as the scalar cast keeps them.
        const __m128i v = _mm_and_si128(_mm_unpacklo_epi64(v01, v23), lowByte);
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(v, v), v);
        const int32_t bytes = _mm_cvtsi128_si32(packed);
        std::memcpy(dst + m, &bytes, sizeof bytes);
    }
    sectorTail<Sample>(data, stride, first, fa, fr, dst, m, count);
}

// The same with four pixels in each double vector, for processors that have
// AVX2 (chosen at run time; AVX2 alone brings no fused multiply-add, so the
// rounding stays that of separate operations).
template <class Sample>
__attribute__((target("avx2"))) void sectorRunAvx2(const unsigned char* data, std::size_t stride,
                                                   const uint32_t* first, const double* fa, const double* fr,
                                                   unsigned char* dst, uint32_t count)
{
    const unsigned char* upper = data + stride * (sizeof(typename Sample::Pair) / 2);
    const __m128i low = _mm_set1_epi32((1 << Sample::kBits) - 1);
    const __m128i lowByte = _mm_set1_epi32(0xFF);
    uint32_t m = 0;
    for (; m + 4 <= count; m += 4) {
        const uint32_t* o = first + m;
        const __m128i lo = fourPairs<Sample>(data, o);
        const __m128i hi = fourPairs<Sample>(upper, o);
        const __m128i lo0 = _mm_and_si128(lo, low);
        const __m128i hi0 = _mm_and_si128(hi, low);
        const __m256d a = _mm256_loadu_pd(fa + m);
        const __m256d dlo = _mm256_cvtepi32_pd(_mm_sub_epi32(_mm_srli_epi32(lo, Sample::kBits), lo0));
        const __m256d dhi = _mm256_cvtepi32_pd(_mm_sub_epi32(_mm_srli_epi32(hi, Sample::kBits), hi0));
        const __m256d h = _mm256_add_pd(_mm256_mul_pd(dlo, a), _mm256_cvtepi32_pd(lo0));
        const __m256d u = _mm256_sub_pd(_mm256_add_pd(_mm256_mul_pd(dhi, a), _mm256_cvtepi32_pd(hi0)), h);
        const __m128i t = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(u, _mm256_loadu_pd(fr + m)), h));
        const __m128i v = _mm_and_si128(t, lowByte);
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(v, v), v);
        const int32_t bytes = _mm_cvtsi128_si32(packed);
        std::memcpy(dst + m, &bytes, sizeof bytes);
    }
    sectorTail<Sample>(data, stride, first, fa, fr, dst, m, count);
}

// Eight pixels a step in one eight-wide double vector, for processors with
// AVX-512 (chosen at run time). The same operations in the same order as the
// narrower paths (no fused multiply-add), so every byte is the same.
template <class Sample>
__attribute__((target("avx512f,avx512vl,avx2"))) void sectorRunAvx512(const unsigned char* data, std::size_t stride,
                                                                      const uint32_t* first, const double* fa,
                                                                      const double* fr, unsigned char* dst,
                                                                      uint32_t count)
{
    const unsigned char* upper = data + stride * (sizeof(typename Sample::Pair) / 2);
    const __m256i low = _mm256_set1_epi32((1 << Sample::kBits) - 1);
    uint32_t m = 0;
    for (; m + 8 <= count; m += 8) {
        const uint32_t* o = first + m;
        const __m256i lo = _mm256_set_m128i(fourPairs<Sample>(data, o + 4), fourPairs<Sample>(data, o));
        const __m256i hi = _mm256_set_m128i(fourPairs<Sample>(upper, o + 4), fourPairs<Sample>(upper, o));
        const __m256i lo0 = _mm256_and_si256(lo, low);
        const __m256i hi0 = _mm256_and_si256(hi, low);
        const __m512d a = _mm512_loadu_pd(fa + m);
        const __m512d dlo = _mm512_cvtepi32_pd(_mm256_sub_epi32(_mm256_srli_epi32(lo, Sample::kBits), lo0));
        const __m512d dhi = _mm512_cvtepi32_pd(_mm256_sub_epi32(_mm256_srli_epi32(hi, Sample::kBits), hi0));
        const __m512d h = _mm512_add_pd(_mm512_mul_pd(dlo, a), _mm512_cvtepi32_pd(lo0));
        const __m512d u = _mm512_sub_pd(_mm512_add_pd(_mm512_mul_pd(dhi, a), _mm512_cvtepi32_pd(hi0)), h);
        const __m256i t = _mm512_cvttpd_epi32(_mm512_add_pd(_mm512_mul_pd(u, _mm512_loadu_pd(fr + m)), h));
        // The low 8 bits of each value, as the scalar cast keeps them.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + m), _mm256_cvtepi32_epi8(t));
    }
    sectorTail<Sample>(data, stride, first, fa, fr, dst, m, count);
}

bool hasAvx512()
{
    static const bool yes = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512vl") != 0;
    }();
    return yes;
}

bool hasAvx2()
{
    static const bool yes = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return yes;
}
#endif

int sampleBytesOf(uint8_t dataWidth)
{
    switch (dataWidth) {
    case 0: return 1;
    case 1: return 2;
    default: return 0;
    }
}

uint16_t u16At(const unsigned char* p) { return uint16_t(unsigned(p[0]) | unsigned(p[1]) << 8); }

uint32_t u32At(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

double magnitude(double i, double q) { return std::sqrt(i * i + q * q); }

} // namespace

bool MxForwardImage::Geometry::operator==(const Geometry& o) const
{
    return beams == o.beams && rows == o.rows && range == o.range && reso == o.reso && angle == o.angle;
}

MxForwardImage::MxForwardImage(int width, int height)
    : m_width(std::max(width, 0))
    , m_height(std::max(height, 0))
    , m_side(std::max(m_width, m_height))
{
    generateColorTable();
}

MxForwardImage::~MxForwardImage() = default;

template <class T>
T* MxForwardImage::MapAllocator<T>::allocate(std::size_t n)
{
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T))
        throw std::bad_array_new_length();
    const std::size_t bytes = n * sizeof(T);
    if (!HugePageBlock::mapsSize(bytes))
        return static_cast<T*>(::operator new(bytes));
    if (void* block = HugePageBlock::map(bytes, HugePageBlock::Tail::Whole))
        return static_cast<T*>(block);
    throw std::bad_alloc();
}

template <class T>
void MxForwardImage::MapAllocator<T>::deallocate(T* p, std::size_t n) noexcept
{
    // The size decides where the block came from, as it did in allocate.
    if (HugePageBlock::mapsSize(n * sizeof(T)))
        HugePageBlock::unmap(p, n * sizeof(T), HugePageBlock::Tail::Whole);
    else
        ::operator delete(p);
}

template struct MxForwardImage::MapAllocator<uint32_t>;
template struct MxForwardImage::MapAllocator<double>;

void MxForwardImage::clearMaps(std::size_t expectedPixels, bool circle)
{
    // The maps of the previous geometry go. Their storage stays when the new
    // maps fit in it and it is not much larger than they need (or than the
    // room reserved): a smaller fan should not keep a larger one's memory,
    // and a station that never forms a frame holds none.
    const std::size_t room = std::max(expectedPixels, m_reservedPixels);
    const std::size_t capacity = std::min(m_first.capacity(), m_beamFrac.capacity());
    const bool keep = capacity >= expectedPixels && capacity <= std::max(m_reservedPixels, 2 * expectedPixels) &&
                      (!circle || m_next.capacity() >= expectedPixels);
    m_runs.clear();
    m_first.clear();
    m_next.clear();
    m_beamFrac.clear();
    m_rowFrac.clear();
    if (keep)
        return;
    m_runs = std::vector<Run>();
    m_first = MapVector<uint32_t>();
    m_next = MapVector<uint32_t>();
    m_beamFrac = MapVector<double>();
    m_rowFrac = MapVector<double>();
    m_runs.reserve(std::size_t(m_side) * 2);
    m_first.reserve(room);
    if (circle)
        m_next.reserve(room);
    m_beamFrac.reserve(room);
    m_rowFrac.reserve(room);
}

void MxForwardImage::reserveSectorMaps()
{
    // What the widest sector's rows visit: a half disc of the largest radius,
    // 95 % of the height, and a few columns more in every row.
    const double radius = 0.95 * m_height;
    const double guess = kPi * radius * radius * 0.5 * 1.02 + 4.0 * m_width + 8.0 * m_height;
    m_reservedPixels = std::min(std::size_t(guess), std::size_t(m_width) * std::size_t(m_height));
    m_geometry = Geometry();
    clearMaps(m_reservedPixels, false);
    // Written once, so that the pages are faulted in now.
    m_first.assign(m_reservedPixels, 0);
    m_beamFrac.assign(m_reservedPixels, 0.0);
    m_rowFrac.assign(m_reservedPixels, 0.0);
    m_first.clear();
    m_beamFrac.clear();
    m_rowFrac.clear();
}

void MxForwardImage::extendRuns(std::vector<Run>& runs, uint32_t pixel, uint32_t entry)
{
    if (!runs.empty() && runs.back().pixel + runs.back().count == pixel)
        ++runs.back().count;
    else
        runs.push_back(Run{pixel, 1, entry});
}

void MxForwardImage::addCirclePixel(uint32_t pixel, uint64_t first, uint64_t next, double beamFrac, double rowFrac)
{
    extendRuns(m_runs, pixel, uint32_t(m_first.size()));
    m_first.push_back(uint32_t(first));
    m_next.push_back(uint32_t(next));
    m_beamFrac.push_back(beamFrac);
    m_rowFrac.push_back(rowFrac);
}

void MxForwardImage::planSector()
{
    const double beams = m_geometry.beams;
    const double range = m_geometry.range;
    const double angle = m_geometry.angle;

    // The fan's radius is 95 % of the image height; the apex sits in row 0
    // between the two middle columns.
    SectorPlan& plan = m_plan;
    plan.s = range / (0.95 * m_height);
    plan.t = (angle / beams) * kPi / 180.0;
    plan.arad = angle * kPi / 180.0;
    plan.c = double(m_width / 2) - 0.5;
    m_scale = plan.s;

    // One beam has no interval to interpolate over, and its only in-fan
    // direction (straight ahead) never falls on a pixel centre.
    if (m_geometry.beams < 2) {
        clearMaps(0, false);
        return;
    }

    // Each pixel's polar position is the definition's own sqrt and atan2, and
    // only where they can decide anything:
    // - a row's pixels inside the range and the opening lie in a band of
    //   columns about the centre; a pixel more than one column outside that
    //   band (computed without rounding concerns, it is that generous) cannot
    //   pass the exact tests, so it is not visited;
    // - column j and column 2c - j have opposite y of the same magnitude
    //   (j - c is a half-integer, exact, and the product is exact in sign), so
    //   they share r, and atan2, odd in y, gives the mirrored angle negated.
    // Every visited pixel still passes the same tests on the same doubles.
    const double s = plan.s;
    const double c = plan.c;
    plan.bounded = s > 0 && std::isfinite(s);
    const double halfOpening = std::fabs(plan.arad) / 2;
    plan.narrow = halfOpening < kPi / 2;
    plan.slope = std::tan(halfOpening);
    plan.mirrorSum = 2 * (m_width / 2) - 1; // j + mirror(j)

    m_rowFrom.resize(std::size_t(m_height));
    m_rowTo.resize(std::size_t(m_height));
    auto columnsVisited = [this](int row) {
        return std::size_t(std::max(m_rowTo[std::size_t(row)] - m_rowFrom[std::size_t(row)] + 1, 0));
    };
    std::size_t visited = 0;
    for (int i = 0; i < m_height; ++i) {
        const double x = i * s;
        int jlo = 0;
        int jhi = m_width - 1;
        if (plan.bounded) {
            double reach = std::sqrt(std::max(range * range - x * x, 0.0)) + s;
            if (plan.narrow)
                reach = std::min(reach, x * plan.slope + s);
            reach /= s;
            if (!(reach >= 0)) {
                jlo = 0; // NaN from a malformed header: no pixel passes
                jhi = -1;
            } else if (reach < m_width) {
                jlo = std::max(jlo, int(std::floor(c - reach)) - 1);
                jhi = std::min(jhi, int(std::ceil(c + reach)) + 1);
            }
        }
        m_rowFrom[std::size_t(i)] = jlo;
        m_rowTo[std::size_t(i)] = jhi;
        visited += columnsVisited(i);
    }
    clearMaps(visited, false);
    m_first.resize(visited);
    m_beamFrac.resize(visited);
    m_rowFrac.resize(visited);

    // Shares of about equal work, more than the threads that take them, so
    // that a thread that gets its core late takes fewer.
    constexpr std::size_t kShares = 8;
    if (m_bands.size() < kShares)
        m_bands.resize(kShares);
    std::size_t offset = 0;
    int row = 0;
    for (std::size_t b = 0; b < kShares && row < m_height; ++b) {
        Band& band = m_bands[b];
        band.rowBegin = row;
        band.offset = offset;
        const std::size_t due = visited * (b + 1) / kShares;
        while (row < m_height && (offset < due || b + 1 == kShares)) {
            offset += columnsVisited(row);
            ++row;
        }
        band.rowEnd = row;
        m_bandCount = b + 1;
    }
}

void MxForwardImage::fillBand(Band& band)
{
    const SectorPlan plan = m_plan;
    const double beams = m_geometry.beams;
    const double rows = m_geometry.rows;
    const double range = m_geometry.range;
    const double reso = m_geometry.reso;
    const double s = plan.s;
    const double t = plan.t;
    const double arad = plan.arad;
    const double c = plan.c;
    std::vector<double> rowR(static_cast<std::size_t>(m_width));
    std::vector<double> rowTheta(static_cast<std::size_t>(m_width));
    uint32_t* firstOut = m_first.data();
    double* beamFracOut = m_beamFrac.data();
    double* rowFracOut = m_rowFrac.data();
    std::vector<Run>& runs = band.runs;
    runs.clear();
    std::size_t entry = band.offset;

    const uint64_t stride = m_geometry.beams;
    const uint64_t limit = std::numeric_limits<uint32_t>::max();
    for (int i = band.rowBegin; i < band.rowEnd; ++i) {
        const double x = i * s;
        const int jlo = m_rowFrom[std::size_t(i)];
        const int jhi = m_rowTo[std::size_t(i)];
        for (int j = jlo; j <= jhi; ++j) {
            const double y = (j - c) * s;
            const int mirror = plan.mirrorSum - j;
            // The mirror column was visited before this one in this row.
            const bool mirrored = mirror < j && mirror >= jlo;
            const double r = mirrored ? rowR[std::size_t(mirror)] : std::sqrt(x * x + y * y);
            rowR[std::size_t(j)] = r;
            // Negated tests also reject NaN from a malformed header.
            if (!(r <= range))
                continue;
            const double theta = mirrored ? -rowTheta[std::size_t(mirror)] : std::atan2(y, x);
            rowTheta[std::size_t(j)] = theta;
            const double p = (theta - (t / 2 - arad / 2)) / t + 1;
            if (!(p >= 1 && p <= beams))
                continue;
            const double q = r / reso + 1;
            if (!(q >= 0 && q <= rows - 1))
                continue;
            // p and q are at least 0 here, so truncation is their floor, and
            // through a signed integer one instruction each way where the
            // unsigned conversions take several.
            const int64_t beamFloor = int64_t(p);
            const int64_t rowFloor = int64_t(q);
            uint64_t k = uint64_t(beamFloor);
            const uint64_t g = uint64_t(rowFloor);
            double fa = p - double(beamFloor);
            const double fr = q - double(rowFloor);
            // Row index 0 has no lower row: such pixels stay 0.
            if (g == 0)
                continue;
            // At the last beam exactly (fraction 0) take the previous beam
            // with fraction 1: the same value, without reading the sample
            // after the last one of the row.
            if (k == stride) {
                k = stride - 1;
                fa = 1.0;
            }
            const uint64_t first = (g - 1) * stride + (k - 1);
            if (first + stride + 1 > limit)
                continue;
            // The sector's upper beam is always the next sample: no m_next.
            extendRuns(runs, uint32_t(i) * uint32_t(m_width) + uint32_t(j), uint32_t(entry));
            firstOut[entry] = uint32_t(first);
            beamFracOut[entry] = fa;
            rowFracOut[entry] = fr;
            ++entry;
        }
    }
}

void MxForwardImage::bilinerInp360GenerateMap()
{
    const double beams = m_geometry.beams;
    const double rows = m_geometry.rows;
    const double range = m_geometry.range;
    const int n = m_side;
    const double u = 2 * range / n;
    const double c = double(n / 2) - 0.5;
    const double beamStep = 2 * kPi / beams;
    // The full circle spaces rows by range / rows, not by the resolution field.
    const double rowStep = range / rows;
    m_scale = u;

    clearMaps(std::size_t(n) * std::size_t(n), true);
    const uint64_t stride = m_geometry.beams;
    const uint64_t limit = std::numeric_limits<uint32_t>::max();
    for (int i = 0; i < n; ++i) {
        const double x = u * (i - c);
        for (int j = 0; j < n; ++j) {
            const double y = u * (j - c);
            const double theta = std::atan2(y, x);
            const double v = std::sqrt(x * x + y * y);
            const double p = (kPi + theta) / beamStep;
            const double q = v / rowStep;
            if (!(p >= 0 && p < beams && q >= 0 && q < rows - 1))
                continue;
            const uint64_t k = uint64_t(std::floor(p));
            const uint64_t g = uint64_t(std::floor(q));
            double fa = p - double(k);
            double fr = q - double(g);
            if (std::fabs(fa - 1.0) < 1e-7)
                fa = 0;
            if (std::fabs(fr - 1.0) < 1e-7)
                fr = 0;
            // The circle closes over beam 0.
            const uint64_t k2 = k + 1 > stride - 1 ? 0 : k + 1;
            const uint64_t first = g * stride + k;
            const uint64_t next = g * stride + k2;
            if (std::max(first, next) + stride > limit)
                continue;
            addCirclePixel(uint32_t(i) * uint32_t(n) + uint32_t(j), first, next, fa, fr);
        }
    }
}

template <class Sample, bool kCircle>
void MxForwardImage::resample(const unsigned char* data, unsigned char* out) const
{
    // Locals, because stores through `out` may alias any member.
    const std::size_t stride = m_geometry.beams;
    const Run* runs = m_runs.data();
    const std::size_t runCount = m_runs.size();
    const uint32_t* first = m_first.data();
    const uint32_t* next = m_next.data();
    const double* beamFrac = m_beamFrac.data();
    const double* rowFrac = m_rowFrac.data();

    // Samples are gathered block by block, so that the arithmetic runs over
    // contiguous arrays the compiler can vectorise.
    constexpr uint32_t kBlock = 64;
    int32_t lo0[kBlock], lo1[kBlock], hi0[kBlock], hi1[kBlock];
    std::size_t written = 0;
#ifdef MX_SECTOR_SSE2
    using RunFn = void (*)(const unsigned char*, std::size_t, const uint32_t*, const double*, const double*,
                           unsigned char*, uint32_t);
    const RunFn sectorRunBest = hasAvx512() ? RunFn(sectorRunAvx512<Sample>)
                                : hasAvx2() ? RunFn(sectorRunAvx2<Sample>)
                                            : RunFn(sectorRun<Sample>);
#endif
    for (std::size_t r = 0; r < runCount; ++r) {
        const uint32_t count = runs[r].count;
        std::size_t n = runs[r].index;
        // Only the pixels between the runs are cleared: the fan covers
        // about half of the image.
        std::memset(out + written, 0, runs[r].pixel - written);
        written = std::size_t(runs[r].pixel) + count;
#ifdef MX_SECTOR_SSE2
        if (!kCircle) {
            sectorRunBest(data, stride, first + n, beamFrac + n, rowFrac + n, out + runs[r].pixel, count);
            continue;
        }
#endif
        for (uint32_t m0 = 0; m0 < count; m0 += kBlock) {
            const uint32_t len = std::min(kBlock, count - m0);
            for (uint32_t m = 0; m < len; ++m) {
                const std::size_t o = first[n + m];
                // The sector's upper beam is always the next sample; the
                // circle's wraps from the last beam to beam 0.
                const std::size_t t = kCircle ? next[n + m] : o + 1;
                lo0[m] = Sample::at(data, o);
                lo1[m] = Sample::at(data, t);
                hi0[m] = Sample::at(data, o + stride);
                hi1[m] = Sample::at(data, t + stride);
            }
            const double* fa = beamFrac + n;
            const double* fr = rowFrac + n;
            unsigned char* dst = out + runs[r].pixel + m0;
            for (uint32_t m = 0; m < len; ++m) {
                const double v = bilinear(lo0[m], lo1[m], hi0[m], hi1[m], fa[m], fr[m]);
                // Truncated toward zero. The circle saturates at 255; the
                // sector keeps the low 8 bits (16-bit samples wrap).
                dst[m] = static_cast<unsigned char>(static_cast<int32_t>(kCircle ? std::min(v, 255.0) : v));
            }
            n += len;
        }
    }
    const std::size_t size = kCircle ? std::size_t(m_side) * std::size_t(m_side)
                                     : std::size_t(m_width) * std::size_t(m_height);
    std::memset(out + written, 0, size - written);
}

void MxForwardImage::generateImageMem(const unsigned char* data, int sampleBytes, unsigned char* out) const
{
    if (sampleBytes == 1)
        resample<Byte, false>(data, out);
    else if (sampleBytes == 2)
        resample<Word, false>(data, out);
    else
        std::memset(out, 0, std::size_t(m_width) * std::size_t(m_height));
}

void MxForwardImage::bilinerInp360Cal(const unsigned char* data, int sampleBytes, unsigned char* out) const
{
    if (sampleBytes == 1)
        resample<Byte, true>(data, out);
    else if (sampleBytes == 2)
        resample<Word, true>(data, out);
    else
        std::memset(out, 0, std::size_t(m_side) * std::size_t(m_side));
}

void MxForwardImage::prepare(const packageInfo& info)
{
    beginPrepare(info);
    while (prepareShare()) {
    }
    endPrepare();
}

void MxForwardImage::beginPrepare(const packageInfo& info)
{
    m_bandCount = 0;
    m_nextBand.store(0, std::memory_order_relaxed);
    const Geometry geometry{info.numPerRow, frameRows(info), info.maxDist, info.distReso, openingAngle(info)};
    if (geometry == m_geometry)
        return;
    m_geometry = geometry;
    // The full circle's maps are made here at once: they are small.
    if (geometry.angle == 360.0)
        bilinerInp360GenerateMap();
    else
        planSector();
}

bool MxForwardImage::prepareShare()
{
    const std::size_t share = m_nextBand.fetch_add(1, std::memory_order_relaxed);
    if (share >= m_bandCount)
        return false;
    fillBand(m_bands[share]);
    return true;
}

void MxForwardImage::endPrepare()
{
    for (std::size_t b = 0; b < m_bandCount; ++b)
        m_runs.insert(m_runs.end(), m_bands[b].runs.begin(), m_bands[b].runs.end());
    m_bandCount = 0;
}

void MxForwardImage::generateForwardImage(const packageInfo& info, const unsigned char* data,
                                          unsigned char* out, double& metresPerPixel)
{
    prepare(info);
    const bool circle = m_geometry.angle == 360.0;
    metresPerPixel = m_scale;

    const int sampleBytes = sampleBytesOf(info.dataWidth);
    if (circle)
        bilinerInp360Cal(data, sampleBytes, out);
    else
        generateImageMem(data, sampleBytes, out);
}

void MxForwardImage::preprocessData(const packageInfo& info, const unsigned char* data, double* out)
{
    const std::size_t beams = info.numPerRow;
    if (info.packType == PacketType::Demodulation) {
        const std::size_t count = std::size_t(info.packNumPerFrame) * info.rowNumPerPack * beams;
        switch (info.dataWidth) {
        case 0:
            for (std::size_t n = 0; n < count; ++n)
                out[n] = data[n];
            break;
        case 1:
            // Only the high byte of each 16-bit sample.
            for (std::size_t n = 0; n < count; ++n)
                out[n] = data[2 * n + 1];
            break;
        case 17:
            for (std::size_t n = 0; n < count; ++n)
                out[n] = magnitude(int16_t(u16At(data + 4 * n)), int16_t(u16At(data + 4 * n + 2)));
            break;
        case 18:
            for (std::size_t n = 0; n < count; ++n)
                out[n] = magnitude(int32_t(u32At(data + 8 * n)), int32_t(u32At(data + 8 * n + 4)));
            break;
        default:
            break;
        }
    } else if (info.packType == PacketType::SectorRaw) {
        const std::size_t count = std::size_t(info.dataHeight) * beams;
        switch (info.dataWidth) {
        case 0:
            for (std::size_t n = 0; n < count; ++n)
                out[n] = data[n];
            break;
        case 1:
            for (std::size_t n = 0; n < count; ++n)
                out[n] = u16At(data + 2 * n);
            break;
        case 17:
            for (std::size_t n = 0; n < count; ++n)
                out[n] = magnitude(int16_t(u16At(data + 4 * n)), int16_t(u16At(data + 4 * n + 2)));
            break;
        default:
            break;
        }
    }
}

void MxForwardImage::getColorTable(char* out) const
{
    std::memcpy(out, m_colorTable, sizeof m_colorTable);
}

void MxForwardImage::generateColorTable()
{
    for (int i = 0; i < 256; ++i) {
        int r, g, b;
        if (i <= 32) {
            r = 0;
            g = 16 + i / 2;
            b = 48 + i / 2;
        } else if (i <= 208) {
            r = i - 33;
            g = i;
            b = std::min(65 + (i - 33), 80);
        } else if (i <= 240) {
            r = 176 + 2 * (i - 209);
            g = i;
            b = 79 - (i - 209);
        } else if (i <= 254) {
            r = i;
            g = i;
            b = 48;
        } else {
            r = 255;
            g = 0;
            b = 0;
        }
        m_colorTable[3 * i] = static_cast<unsigned char>(r);
        m_colorTable[3 * i + 1] = static_cast<unsigned char>(g);
        m_colorTable[3 * i + 2] = static_cast<unsigned char>(b);
    }
}

} // namespace VoDovuzidEVE
