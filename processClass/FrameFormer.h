#pragma once

#include <QImage>
#include <QList>
#include <QRgb>
#include <QSize>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "AvoidCollision.h"
#include "DemodulationFan.h"
#include "DisplaySettings.h"
#include "FrameMixer.h"
#include "LargePages.h"
#include "MxForwardImage.h"
#include "ZeroedBuffer.h"
#include "packageInfo.h"

// Header and payload of a completed frame in, the picture for its packet
// type out: the fan of beam data, the device's own pictures (raw, PNG,
// JPEG), the demodulation channels or their fan view, the direction-of-
// arrival waterfall. Mixes the last frames of one type (FrameMixer), corrects playback
// brightness and gamma, and colours 8-bit pictures with the palette. One
// thread at a time; no signals and no state model.
class FrameFormer
{
public:
    static constexpr int kSectorWidth = 968;
    static constexpr int kSectorHeight = 512;
    static constexpr std::size_t kDecodedImageSize = 1280000;
    static constexpr int kWaterfallRows = 100;

    // What a formed frame left besides its picture.
    struct Extras {
        bool doa = false; // a direction-of-arrival frame: the bounds are set
        float minFre = 0, maxFre = 0, minAngle = 0, maxAngle = 0;
        bool hasAvoidance = false; // the target block was read (avoidance on)
        QString avoidance;
    };

    // A demodulation frame as formed, before the playback correction: its
    // header, rows x channels scaled bytes and, for I/Q data, the raw
    // samples (4 bytes each), else null; `fanView` when it is shown as a fan.
    using DemodulationSink =
        std::function<void(const VoDovuzidEVE::packageInfo&, const uint8_t*, const uint8_t*, bool fanView)>;

    FrameFormer();
    ~FrameFormer();

    void setSettings(const DisplaySettings& settings);
    const DisplaySettings& settings() const { return m_settings; }
    void setDemodulationSink(DemodulationSink sink) { m_demodSink = std::move(sink); }

    // Forms the picture of one frame; `length` is the number of payload
    // bytes, nothing past it is read. On success image() holds the picture
    // and header() the header as published (device pictures carry their
    // decoded size). False when nothing can be shown.
    bool form(const VoDovuzidEVE::packageInfo& header, const uint8_t* data, std::size_t length);
    const QImage& image() const { return m_image; }
    const VoDovuzidEVE::packageInfo& header() const { return m_header; }
    const Extras& extras() const { return m_extras; }

    FrameMixer& mixer() { return m_mixer; }

    // Makes the imaging tables and sample buffers now rather than on the
    // first frame, and brings in the pages of the sector maps' room, of the
    // picture buffer and of the picture stores (the live worker calls it when
    // its thread starts).
    void prepare();
    // Makes what a beam frame of this header's geometry needs (sector maps,
    // the pages of the picture buffer) before the frame is complete; its
    // first packet's header is enough. The size of the picture form() will
    // give, or an empty size for other types and geometries it refuses.
    QSize prepare(const VoDovuzidEVE::packageInfo& header);
    // The same with the sector maps made in shares by more than one thread
    // (see MxForwardImage::beginPrepare): beginPrepare() on the worker, then
    // prepareShare() on each helping thread until it returns false, then
    // endPrepare() on the worker once all have returned.
    QSize beginPrepare(const VoDovuzidEVE::packageInfo& header);
    bool prepareShare();
    void endPrepare();
    // That size alone, made nothing: what the composers' canvases need to be
    // built beside the maps.
    static QSize pictureSize(const VoDovuzidEVE::packageInfo& header);

    QList<QRgb> palette() const;

private:
    bool formBeamImage(const VoDovuzidEVE::packageInfo& h, const uint8_t* data, std::size_t length);
    bool formDeviceImage(const VoDovuzidEVE::packageInfo& h, const uint8_t* data, std::size_t length);
    bool formCompressedImage(VoDovuzidEVE::packageInfo& h, const uint8_t* data, std::size_t length);
    bool formDemodulationImage(const VoDovuzidEVE::packageInfo& h, const uint8_t* data, std::size_t length);
    bool formDoaImage(const VoDovuzidEVE::packageInfo& h, const uint8_t* data, std::size_t length);
    void playbackCorrection(uint8_t* pixels, std::size_t length, const VoDovuzidEVE::packageInfo& header) const;
    // Columns [left, left + width) of rows [0, rows) of an 8-bit picture over
    // the worker's buffers, 0 outside it, as a picture of its own.
    QImage strip(const QImage& image, int left, int width, int rows);

    // The imaging tables and sample buffers (several hundred MB of address
    // space, tables filled at construction), made on the first frame: a
    // former that never forms one, as in fixtures, does not pay for them.
    struct Buffers {
        Buffers();
        VoDovuzidEVE::MxForwardImage forwardImage;
        ZeroedBuffer<uint8_t> sector;
        ZeroedBuffer<uint8_t> decoded;
        ZeroedBuffer<double> doubleSamples;
        ZeroedBuffer<uint8_t> byteSamples;
    };
    Buffers& buffers();
    std::unique_ptr<Buffers> m_buffers;
    // A frame was formed, or the picture buffer's pages were touched.
    bool m_sectorUsed = false;

    DisplaySettings m_settings;
    DemodulationSink m_demodSink;
    QImage m_image;
    // Beam and device pictures are written into one of two stores in turn
    // (the picture before is still the current one), made by prepare() and
    // written once: a stream's first picture finds its pages in, and no
    // picture is allocated per frame. Each picture keeps its store alive; a
    // store with a picture still out, or too small, is passed over for a
    // picture of its own.
    std::array<QImage, 2> m_stores;
    VoDovuzidEVE::packageInfo m_header;
    Extras m_extras;

    FrameMixer m_mixer;

    AvoidCollision m_avoidCollision;
    // Made by the first demodulation frame shown as a fan: its polar grid
    // (some 3 MB) is not held by a station that never shows one.
    std::unique_ptr<DemodulationFan> m_demodFan;
};
