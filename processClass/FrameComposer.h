#pragma once

#include <QImage>
#include <QList>
#include <QRgb>

#include <array>
#include <cstdint>

#include "DisplaySettings.h"
#include "FrameOverlays.h"
#include "SectorCanvas.h"
#include "ViewGeometry.h"
#include "packageInfo.h"

// Turns a formed frame picture into the picture of one output: mirrored,
// the fan cut out of the background, fitted into the output's area with the
// margin, with the sector scale, the channel scale or the direction-of-
// arrival grid (FrameOverlays), and for videos the frame texts. Fan frames
// come from a canvas cached per geometry. One thread at a time.
class FrameComposer
{
public:
    // Each output takes its area from the settings in its own way: the
    // display and the second screen their sizes, the video 1024 x 768 (beam
    // frames at the display's height), the grid screenshot the picture's own
    // size.
    enum class Output { Display, Projection, Video, Screenshot };

    explicit FrameComposer(Output output);

    void setSettings(const DisplaySettings& settings);
    const DisplaySettings& settings() const { return m_settings; }
    // Bounds of the latest direction-of-arrival frame, for the grid labels.
    void setDoaBounds(float minFre, float maxFre, float minAngle, float maxAngle)
    {
        m_overlays.setDoaBounds(minFre, maxFre, minAngle, maxAngle);
    }

    // The output's picture of a frame.
    QImage compose(const QImage& image, const VoDovuzidEVE::packageInfo& header);
    // Builds the canvas that compose() will need for a fan frame of `size`
    // with this header, ahead of the frame (its first packet is enough).
    void prepare(const QSize& size, const VoDovuzidEVE::packageInfo& header);

    // Video pictures composed straight into the encoder's frame. The size of
    // the frame's video picture when it can be (fan frames from the cached
    // canvas), else an empty size: compose() it then.
    QSize videoFrameSize(const QImage& image, const VoDovuzidEVE::packageInfo& header);
    // The picture of the frame videoFrameSize() was just asked for, with
    // alpha dropped, into `out` as far as out.size reaches (at most that
    // size): the same pixels as compose(), texts and all. Only the rows the
    // texts cover pass through a 32-bit picture.
    void composeVideo(const QImage& image, const VoDovuzidEVE::packageInfo& header, const BgrFrame& out);
    // Where the head lies in the display picture of this frame.
    ViewGeometry fUpdateSonarOrigin(const QImage& image, const VoDovuzidEVE::packageInfo& header) const;
    // The screenshot of the frame alone: as displayed, demodulation as formed.
    QImage onlySonar(const QImage& image, const VoDovuzidEVE::packageInfo& header) const;

    // Makes sure a display picture of the current canvas lies ready besides
    // the one shown, its memory faulted in: the next geometry's first frame
    // (a stream's first frame after the start-up placeholder) is composed
    // into it instead of into fresh pages.
    void keepSparePicture();

    // The mask, scales, grid and texts it draws with, on their own.
    FrameOverlays& overlays() { return m_overlays; }

    // The drawing area of video frames, display units at ratio 1.
    static constexpr double kVideoWidth = 1024;
    static constexpr double kVideoHeight = 768;

private:
    QList<QRgb> palette() const;
    double videoHeight(const VoDovuzidEVE::packageInfo& header) const;
    // The picture for an area W x H at ratio r.
    QImage composeInArea(const QImage& image, const VoDovuzidEVE::packageInfo& header, double W, double H,
                         double r);
    QImage gridShot(const QImage& image, const VoDovuzidEVE::packageInfo& header) const;

    // The picture of a fan frame from the cached canvas: the same picture as
    // mirroring, fCutSectorFromMask and fDrawSectorScale give. False when the
    // frame needs the drawing path instead.
    bool composeSectorDisplay(QImage& out, const QImage& image, const VoDovuzidEVE::packageInfo& header, double W,
                              double H, double r);
    // The canvas for a fan frame in the area W x H at ratio r, built when the
    // geometry changed; false when the frame needs the drawing path.
    bool sectorCanvasFor(const QImage& image, const VoDovuzidEVE::packageInfo& header, double W, double H, double r);
    bool sectorCanvasFor(const QSize& size, const VoDovuzidEVE::packageInfo& header, double W, double H, double r);
    void buildSectorCanvas(const SectorCanvas::Geometry& g, const VoDovuzidEVE::packageInfo& header);

    Output m_output;
    DisplaySettings m_settings;
    // The memory of the canvas's base picture and of the scratch images of
    // its build (the fan's coverage, the scale alone), kept for the next
    // build: a new geometry then draws into pages faulted in already. On
    // virtual machines a page the host has not backed yet costs milliseconds
    // for each 2 MiB on the first frame's path.
    QImage m_baseStore;
    QImage m_coverageStore;
    QImage m_marksStore;
    SectorCanvas m_canvas;
    FrameOverlays m_overlays;
    // Video pictures: the rows under the frame texts, kept between frames.
    QImage m_textRows;
    // Display and second-screen pictures of the cached canvas, written again
    // once nobody else holds them: the background and the scale outside the
    // fan stay from the frame before. Three, so that the picture shown and
    // one on its way still leave one free.
    struct Picture {
        QImage image;
        uint64_t canvas = 0; // SectorCanvas::number() it was composed from
    };
    std::array<Picture, 3> m_pictures;
    std::size_t m_nextPicture = 0;
};
