#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "VoDovuzidEVE_export.h"
#include "packageInfo.h"

namespace VoDovuzidEVE {

// Turns one frame of beam data (rows of range samples, one sample per beam)
// into an 8-bit Cartesian image of the fan by bilinear interpolation.
//
// The resampling maps depend only on the frame geometry (beams, rows, range,
// range resolution, opening angle), so they are built once per geometry and a
// frame then costs one pass over the pixels inside the fan. The maps are kept
// as a list of the in-fan pixels, row by row: for each pixel the offset of its
// first source sample and its two interpolation fractions (a sector's list in
// bands of rows, which several threads can make at once). They are allocated
// for the geometry at hand when it changes (a generator that never forms a
// frame holds none); nothing is allocated per frame.
//
// Not copyable: an instance owns several megabytes of maps once it formed a frame.
class VODOVUZIDEVE_EXPORT MxForwardImage
{
public:
    // Sector images are width x height; full-circle images (opening angle
    // exactly 360) are side x side with side = max(width, height).
    explicit MxForwardImage(int width = 800, int height = 600);
    ~MxForwardImage();

    MxForwardImage(const MxForwardImage&) = delete;
    MxForwardImage& operator=(const MxForwardImage&) = delete;

    // Forms the image of one beam-data frame. `data` is the frame payload,
    // `out` receives width x height bytes (side x side for a full circle),
    // `metresPerPixel` the image scale. Sample width codes other than 0
    // (8-bit) and 1 (16-bit little-endian) give an all-zero image.
    void generateForwardImage(const packageInfo& info, const unsigned char* data,
                              unsigned char* out, double& metresPerPixel);

    // Makes the maps for the geometry of this header (beams, rows, range,
    // resolution, opening angle) when they are not made yet, without forming
    // an image: a frame's first packet is enough to know them.
    void prepare(const packageInfo& info);

    // The same made in shares by several threads at once, for a caller that
    // has a core to spare while the frame's packets arrive: beginPrepare() on
    // one thread; then prepareShare() on each helping thread, repeated until
    // it returns false; then endPrepare() on one thread once every
    // prepareShare() has returned (the helpers joined). prepare() is the
    // three on one thread. No frame may be formed in between.
    void beginPrepare(const packageInfo& info);
    bool prepareShare();
    void endPrepare();

    // Makes room for the maps of any sector (opening up to 180 degrees) of
    // this generator's size and writes it once, so that the first geometry's
    // maps are made in memory that is in already: on a virtual machine each
    // fresh page costs a fault, and a fresh 2 MiB page the host has not
    // backed yet milliseconds. Kept for every later geometry that fits.
    void reserveSectorMaps();

    // Converts a demodulation (type 1) or device-image (type 2) frame into one
    // magnitude per sample. Other types and unknown widths write nothing.
    void preprocessData(const packageInfo& info, const unsigned char* data, double* out);

    // Copies the 256 x (red, green, blue) colour table: 768 bytes.
    void getColorTable(char* out) const;

    int width() const { return m_width; }
    int height() const { return m_height; }
    int side() const { return m_side; }

private:
    struct Geometry {
        uint32_t beams = 0;
        uint32_t rows = 0;
        float range = 0;
        float reso = 0;
        double angle = 0;
        bool operator==(const Geometry& o) const;
    };
    // A stretch of consecutive in-fan pixels; its pixels take consecutive
    // entries of the per-pixel arrays from `index` on.
    struct Run {
        uint32_t pixel;
        uint32_t count;
        uint32_t index;
    };
    // A share of a sector's maps: consecutive image rows, whose pixels take
    // the per-pixel entries from `offset` on (room for every column the rows
    // visit, so that shares never overlap; entries of pixels outside the fan
    // stay unused).
    struct Band {
        int rowBegin = 0;
        int rowEnd = 0;
        std::size_t offset = 0;
        std::vector<Run> runs;
    };

    // The sector's constants and each row's band of columns, and the shares.
    void planSector();
    void fillBand(Band& band);
    void generateImageMem(const unsigned char* data, int sampleBytes, unsigned char* out) const;
    void bilinerInp360GenerateMap();
    void bilinerInp360Cal(const unsigned char* data, int sampleBytes, unsigned char* out) const;
    void generateColorTable();

    template <class Sample, bool kCircle>
    void resample(const unsigned char* data, unsigned char* out) const;
    // Empties the maps, keeping room for about expectedPixels in-fan pixels.
    void clearMaps(std::size_t expectedPixels, bool circle);
    // The pixel after the last one of the list's last run extends it;
    // another starts a run at that entry.
    static void extendRuns(std::vector<Run>& runs, uint32_t pixel, uint32_t entry);
    void addCirclePixel(uint32_t pixel, uint64_t first, uint64_t next, double beamFrac, double rowFrac);

    int m_width;
    int m_height;
    int m_side;
    // In-fan pixels the maps keep room for whatever the geometry (0: sized
    // for each geometry).
    std::size_t m_reservedPixels = 0;

    Geometry m_geometry;
    double m_scale = 0;

    // The sector under way between beginPrepare() and endPrepare().
    struct SectorPlan {
        double s, t, arad, c, slope;
        bool bounded, narrow;
        int mirrorSum;
    } m_plan{};
    std::vector<int> m_rowFrom; // per row, the first column visited
    std::vector<int> m_rowTo;   // and the last (before the first: none)
    std::vector<Band> m_bands;  // kept with their run lists from one geometry to the next
    std::size_t m_bandCount = 0;
    std::atomic<std::size_t> m_nextBand{0};

    // The maps' storage: megabytes filled at once by a new geometry, in
    // 2 MiB pages where the system offers them (a fault each instead of one
    // per 4 KiB). Defined for the maps' element types only.
    template <class T>
    struct MapAllocator {
        using value_type = T;
        MapAllocator() = default;
        template <class U>
        MapAllocator(const MapAllocator<U>&) noexcept
        {
        }
        T* allocate(std::size_t n);
        // Default-initialised: resize() leaves the entries unwritten, so that
        // the shares write each entry once.
        template <class U>
        void construct(U* p) noexcept
        {
            ::new (static_cast<void*>(p)) U;
        }
        void deallocate(T* p, std::size_t n) noexcept;
        bool operator==(const MapAllocator&) const { return true; }
        bool operator!=(const MapAllocator&) const { return false; }
    };
    template <class T>
    using MapVector = std::vector<T, MapAllocator<T>>;

    // In-fan pixels in image order. m_first is the sample at the pixel's lower
    // beam and lower row; the full circle also needs m_next, the same row at
    // the following beam, because the circle closes over beam 0 (empty for
    // a sector).
    std::vector<Run> m_runs;
    MapVector<uint32_t> m_first;
    MapVector<uint32_t> m_next;
    MapVector<double> m_beamFrac;
    MapVector<double> m_rowFrac;

    unsigned char m_colorTable[256 * 3];
};

} // namespace VoDovuzidEVE
