#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRgb>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "BgrFrame.h"
#include "LargePages.h"

// The display canvas of a fan image, split into what depends only on the
// geometry and what changes with every frame. Built once per geometry from
// images that Qt rendered (the fan's coverage, the canvas with its scale, the
// scale alone over transparency) and from where the scaling puts each source
// column and row; per frame it only looks up source pixels, blends them at
// the fan's edge and under the scale's strokes, and copies the rest.
class SectorCanvas
{
public:
    // Everything the canvas depends on besides the frame's pixels.
    struct Geometry {
        QSize source;
        float angle = 0;
        float maxDist = 0;
        bool mirrorHor = false;
        bool mirrorVec = false;
        bool innerScale = false;
        double width = 0;
        double height = 0;
        double pixelRatio = 0;
        double margin = 0;
        QRgb background = 0;

        bool operator==(const Geometry& o) const
        {
            return source == o.source && angle == o.angle && maxDist == o.maxDist && mirrorHor == o.mirrorHor &&
                   mirrorVec == o.mirrorVec && innerScale == o.innerScale && width == o.width &&
                   height == o.height && pixelRatio == o.pixelRatio && margin == o.margin &&
                   background == o.background;
        }
    };

    bool matches(const Geometry& g) const { return m_built && m_geometry == g; }
    const Geometry& geometry() const { return m_geometry; }
    bool usable() const { return m_usable; }

    // Remembers a geometry the canvas cannot serve (the caller draws it the
    // slow way), so that it is not probed again every frame.
    void markUnusable(const Geometry& g);

    // coverage: source-sized, the fan's antialiased coverage in its alpha, in
    // mirrored-image coordinates. columns, rows: the mirrored-image column
    // and row that each pixel of the scaled image shows, the scaled image
    // placed at `offset` on the canvas. base: the canvas with the background
    // and the scale. marks: the scale alone over transparency, same size as
    // base.
    void build(const Geometry& g, const QImage& coverage, const std::vector<int>& columns,
               const std::vector<int>& rows, QPoint offset, const QImage& base, const QImage& marks);

    QSize size() const { return m_base.size(); }

    // A 32-bit image into `out` with alpha dropped, as far as both reach.
    static void toBgr(const QImage& image, const BgrFrame& out);

    // Different for every canvas built in the process.
    uint64_t number() const { return m_number; }

    // The canvas for one frame: an 8-bit indexed source coloured with
    // `palette`, or any other format taken as it is.
    QImage compose(const QImage& source, const QList<QRgb>& palette) const;
    // The same into `out`, whose pixels are reused when it is a picture of
    // the canvas's size that no one else holds (else it becomes a new one,
    // in large pages: the first picture of a stream is one of those).
    // `baseInPlace`: `out` is a picture this canvas (number()) composed
    // before and nothing painted on since, so the background and the scale
    // outside the fan are there already and only the fan's runs are written.
    // A new picture takes its memory as `use` says.
    void composeInto(QImage& out, const QImage& source, const QList<QRgb>& palette, bool baseInPlace,
                     LargePages::Use use = LargePages::Use::Kept) const;
    // The same canvas split for a video frame with texts at its top: rows
    // [0, top.height()) into `top` (premultiplied 32-bit, as wide as the
    // canvas), the rows below into `out` with alpha dropped, as far as
    // out.size (at most the canvas) reaches. Nothing else is written. The
    // background and scale below `top` are left as they are in a frame that
    // this canvas filled before (out.contents). The first call makes the
    // base's BGR rows, which only video frames read.
    void composeSplit(QImage& top, const BgrFrame& out, const QImage& source, const QList<QRgb>& palette);

private:
    enum class RunKind : uint8_t { Base, Plain, Mixed };
    struct Run {
        int x0;
        int x1;
        RunKind kind;
        // Mixed runs: index of their first pixel in m_mixedMarks and m_mixedCoverage.
        std::size_t mixed;
    };

    // Calls compose(fetch, pixels) with the source's pixels and their reader.
    template <typename Compose>
    void withFetch(const QImage& source, const QList<QRgb>& palette, Compose compose) const;
    // Canvas rows [top, bottom), columns [0, right), through `sink`.
    template <typename Fetch, typename Sink>
    void composeRows(int top, int bottom, int right, const QImage& source, Fetch fetch, Sink& sink) const;

    Geometry m_geometry;
    // Different for every canvas built in the process: the contents number
    // of the video frames it fills.
    uint64_t m_number = 0;
    bool m_built = false;
    bool m_usable = false;
    QImage m_base;
    // m_base as BGR rows of m_base.width() * 3 bytes, made by the first video
    // frame: the display's canvas, built while a stream's first frame waits,
    // never needs them.
    LargePages::Buffer m_baseBgr;
    // The scale's pixels and the fan's coverage where a frame pixel is
    // blended (edges, strokes, labels), run after run.
    std::vector<uint32_t> m_mixedMarks;
    std::vector<uint8_t> m_mixedCoverage;
    // Source column and row of every canvas column and row, -1 outside the
    // scaled image.
    std::vector<int> m_srcX;
    std::vector<int> m_srcY;
    // Runs of each canvas row: m_runs[m_rowRuns[y] .. m_rowRuns[y + 1]).
    std::vector<Run> m_runs;
    std::vector<std::size_t> m_rowRuns;
};
