/*
 * Turns each frame of the simulated head into a FramePlan: a filled header, a payload and how it
 * is sliced into packets. build() numbers the frame, fills the header from the settings, then
 * picks DOA, demodulation or an imaged mode. Imaged modes start from a seabed scene prepared per
 * Geometry as several speckle variants, overlay moving targets in m_work, and format the result as
 * beam rows, a raw fan, or a PNG/JPEG fan followed by an avoidance block. The scene and the fan
 * lookup table are rebuilt only when their geometry changes. The plan's payload points into the
 * generator's own buffers, whose contents the next build() replaces.
 */
#include "SceneGenerator.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <cstring>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "payloads are written in host order");

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
// Payload capacity of one packet; every mode sizes its rows per packet from it.
constexpr std::size_t kSlice = VoDovuzidEVE::kPayloadPerPacket;

// Rocks on the seabed: (fraction of the range, bearing as a fraction of half
// the opening angle, radius as a fraction of the range).
struct Rock { float range, bearing, radius; };
constexpr Rock kRocks[] = {
    {0.45f, -0.35f, 0.012f}, {0.60f, 0.25f, 0.018f}, {0.74f, -0.62f, 0.010f},
    {0.55f, 0.68f, 0.014f}, {0.86f, 0.08f, 0.020f}, {0.38f, 0.05f, 0.008f},
};

void putF32(uint8_t* p, float v) { std::memcpy(p, &v, sizeof v); }

} // namespace

SceneGenerator::SceneGenerator(uint32_t seed) : m_rng(seed) {}

void SceneGenerator::prepareScene(const Geometry& g)
{
    m_geometry = g;
    const int B = g.beams, R = g.rows;
    const std::size_t n = std::size_t(B) * std::size_t(R);
    // All kVariants speckle images of the beams × rows grid are stored back to back. m_work holds
    // the frame being composed.
    m_variants.assign(n * kVariants, 0);
    m_work.assign(n, 0);

    // Noise-free intensity of the scene in 0..1.
    std::vector<float> base(n);
    for (int r = 0; r < R; ++r) {
        // Rows are sampled at their centres, so with 500 rows, row 0 sits at 0.001 of the range
        // and row 499 at 0.999.
        const float rf = (float(r) + 0.5f) / float(R); // fraction of the range
        for (int b = 0; b < B; ++b) {
            // For example, with 256 beams, beam 0 maps to -1 and beam 255 to 1. A single beam sits
            // at 0.
            const float bf = B > 1 ? float(b) / float(B - 1) * 2.0f - 1.0f : 0.0f; // -1 left .. 1 right
            const float theta = bf * g.opening * 0.5f;
            // The bed starts at 27% of the range on the centre line and at 22% at ±45 degrees,
            // following cos(2θ).
            const float bedStart = 0.22f + 0.05f * std::cos(float(theta * kDeg * 2.0));
            float v = 0.03f; // water column
            if (rf > bedStart) {
                const float d = rf - bedStart;
                // A bright return right after the bed onset decays over 1.5% of the range, plus a
                // slower tail modulated by 14 ripples across the range.
                const float onset = 0.9f * std::exp(-d / 0.015f);
                const float ripple = 1.0f + 0.25f * std::sin(float(2 * kPi) * rf * 14.0f + 2.0f * std::sin(float(theta * kDeg * 3.0)));
                v = std::max(v, onset + 0.55f * std::exp(-d / 0.6f) * ripple);
            }
            for (const Rock& k : kRocks) {
                const float dr = (rf - k.range) / k.radius;
                const float db = (bf - k.bearing) * g.opening * 0.5f / 1.5f; // in units of 1.5 degrees
                // dr and db measure distance in rock radii and 1.5-degree units, so this tests an
                // ellipse around each rock.
                if (dr * dr + db * db < 1.0f)
                    v = std::max(v, 0.95f - 0.3f * (dr * dr + db * db));
                else if (dr > 0 && rf < k.range + 0.12f && std::abs(db) < 1.0f)
                    v *= 0.1f + 0.9f * (rf - k.range) / 0.12f; // acoustic shadow, filling in with distance
            }
            // Every return fades with range, down to 55% of its value at the far end.
            base[std::size_t(r) * std::size_t(B) + std::size_t(b)] = v * (1.0f - 0.45f * rf);
        }
    }

    std::exponential_distribution<float> speckle(1.0f);
    for (int k = 0; k < kVariants; ++k) {
        uint16_t* dst = m_variants.data() + n * std::size_t(k);
        for (std::size_t i = 0; i < n; ++i) {
            // The exponential speckle has mean 1, so 0.35 + 0.65·E keeps the mean at base. Values
            // above 1 are clipped when scaled to 16 bits.
            const float v = base[i] * (0.35f + 0.65f * speckle(m_rng));
            dst[i] = uint16_t(std::clamp(v, 0.0f, 1.0f) * 65535.0f);
        }
    }
}

void SceneGenerator::prepareFan(const FanGeometry& f)
{
    m_fan = f;
    const int W = f.width, H = f.height, B = f.beam.beams, R = f.beam.rows;
    // -1 marks pixels outside the fan. Every other entry is an index into the row-major beam grid.
    m_fanLut.assign(std::size_t(W) * std::size_t(H), -1);
    m_fanPixels.assign(m_fanLut.size(), 0);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            // The apex is at the top centre and y grows with range. rho is range as a fraction of
            // the height, and theta is the bearing in degrees from the centre line.
            const double dx = x + 0.5 - W / 2.0, dy = y + 0.5;
            const double rho = std::hypot(dx, dy) / H;
            const double theta = std::atan2(dx, dy) / kDeg;
            if (rho >= 1.0 || std::abs(theta) > f.opening / 2.0)
                continue;
            // For example, with a 120-degree opening and 256 beams, a pixel at +30 degrees maps to
            // round(0.75 × 255) = 191.
            const int beam = std::clamp(int(std::lround((theta / f.opening + 0.5) * (B - 1))), 0, B - 1);
            const int row = std::clamp(int(rho * (R - 1)), 0, R - 1);
            m_fanLut[std::size_t(y) * std::size_t(W) + std::size_t(x)] = row * B + beam;
        }
    }
}

void SceneGenerator::drawTargets(const HeadSettings& s, double t)
{
    const Geometry& g = m_geometry;
    const std::size_t n = std::size_t(g.beams) * std::size_t(g.rows);
    // Starts from this frame's speckle variant, which cycles with the frame number so consecutive
    // frames differ.
    std::memcpy(m_work.data(), m_variants.data() + n * (m_frameNumber % kVariants), n * sizeof(uint16_t));

    m_targets.clear();
    const float half = s.openingAngle() * 0.5f;
    const float beamSpacing = g.beams > 1 ? s.openingAngle() / float(g.beams - 1) : 1.0f;
    const int rr = std::max(2, g.rows / 100);
    // Targets span at least one beam, about 1.8 degrees wide. For example, 128 degrees over 256
    // beams gives 0.5-degree spacing and rb = 3.
    const int rb = std::max(1, int(1.8f / beamSpacing));
    for (int k = 0; k < 3; ++k) {
        // The three targets drift with t around 30%, 48% and 66% of the range.
        const double rf = 0.3 + 0.18 * k + 0.07 * std::sin(0.4 * t + k);
        const double bf = 0.6 * std::sin(0.25 * t + 2.1 * k);
        const float range = float(rf) * s.maxDist;
        // The bearing stays within ±60% of half the opening, and never beyond ±54 degrees.
        const float theta = float(bf) * std::min(half, 90.0f);
        SceneTarget tg;
        tg.x = range * float(std::sin(theta * kDeg));
        tg.y = range * float(std::cos(theta * kDeg));
        tg.strength = uint8_t(180 + 25 * k);
        m_targets.push_back(tg);

        const int r0 = int(rf * g.rows);
        const int b0 = int((theta / (2 * half) + 0.5f) * float(g.beams - 1));
        for (int r = std::max(0, r0 - 2 * rr); r <= std::min(g.rows - 1, r0 + 2 * rr); ++r) {
            for (int b = std::max(0, b0 - 2 * rb); b <= std::min(g.beams - 1, b0 + 2 * rb); ++b) {
                const float d = float((r - r0) * (r - r0)) / float(rr * rr) + float((b - b0) * (b - b0)) / float(rb * rb);
                // A Gaussian blob peaking at 0.6 + 0.4·strength/255 of full scale. Taking the
                // maximum means it never darkens the scene.
                const auto v = uint16_t(65535.0f * (0.6f + 0.4f * tg.strength / 255.0f) * std::exp(-d));
                uint16_t& w = m_work[std::size_t(r) * std::size_t(g.beams) + std::size_t(b)];
                w = std::max(w, v);
            }
        }
    }
}

void SceneGenerator::fillHeader(const HeadSettings& s)
{
    VoDovuzidEVE::packageInfo& h = m_plan.header;
    // The header is reset to defaults so fields set by one mode, such as the DOA values, do not
    // carry into the next.
    h = VoDovuzidEVE::packageInfo();
    h.frameSerialNum = m_frameNumber;
    // The name is copied without a terminator and cut to the field size; any remainder stays zero
    // from the reset.
    std::memcpy(h.deviceName, s.deviceName.data(), std::min(s.deviceName.size(), sizeof h.deviceName));
    h.workMode = s.workMode;
    h.acousticVelocity = s.soundSpeed;
    h.maxDist = s.maxDist;
    h.distReso = s.rowResolution();
    h.horAngleReso = s.headerAngle();
    h.verAngleReso = s.verAngle;
    h.syncModel = s.syncModel;
    h.workCycle = s.effectiveCycle();
    h.power = s.power;
    h.sigModel = s.sigModel;
    h.TVGSet = s.TVGSet;
    h.syncDelay = s.syncDelay;
    h.windowFunc = s.windowFunc;
    h.TVGA = s.tvgA;
    h.TVGB = s.tvgB;
    h.TVGC = s.tvgC;
    h.brightness = s.brightness;
    h.dynImprove = s.dynImprove;
    h.aesaMode = s.aesaMode;
    h.gamma = s.gamma;
    h.trx25DDirectionAngle = s.trx25DDirection;
}

FramePlan& SceneGenerator::build(const HeadSettings& s, double t)
{
    // The counter is incremented first, so the first frame is number 1 and the speckle variant
    // changes every frame.
    ++m_frameNumber;
    fillHeader(s);
    // Passive detection overrides the data source, and demodulation also skips the scene.
    if (s.passive) {
        buildDoa(s, t);
        return m_plan;
    }
    if (s.dataSource == VoDovuzidEVE::PacketType::Demodulation) {
        buildDemodulation(s, t);
        return m_plan;
    }
    const Geometry g{s.beams, s.beamRows(), s.openingAngle(), s.maxDist};
    // The scene is rebuilt only when beams, rows, opening or range change.
    if (!(g == m_geometry))
        prepareScene(g);
    drawTargets(s, t);
    switch (s.dataSource) {
    case VoDovuzidEVE::PacketType::SectorRaw: buildFanRaw(s); break;
    case VoDovuzidEVE::PacketType::SectorPng: buildCompressed(s, true); break;
    case VoDovuzidEVE::PacketType::SectorJpeg: buildCompressed(s, false); break;
    default: buildBeams(s); break;
    }
    return m_plan;
}

void SceneGenerator::buildBeams(const HeadSettings& s)
{
    const Geometry& g = m_geometry;
    const std::size_t n = std::size_t(g.beams) * std::size_t(g.rows);
    // At sampleBits 16 the 16-bit scene is sent as it is; any other value sends only the high
    // byte.
    const int b = s.sampleBits == 16 ? 2 : 1;
    if (b == 2) {
        // Points straight into m_work, which the static_assert guarantees is little-endian.
        m_plan.payload = reinterpret_cast<const uint8_t*>(m_work.data());
    } else {
        m_payload.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            m_payload[i] = uint8_t(m_work[i] >> 8);
        m_plan.payload = m_payload.data();
    }
    // Whole rows per packet, floor(kSlice / row bytes). If kSlice held 2.5 rows, 2 rows would go
    // per packet and 500 rows would need 250 packets.
    const int rpp = int(kSlice / std::size_t(g.beams * b));
    VoDovuzidEVE::packageInfo& h = m_plan.header;
    h.packType = VoDovuzidEVE::PacketType::BeamData;
    h.dataWidth = b == 2 ? 1 : 0;
    h.numPerRow = uint16_t(g.beams);
    h.numPerCol = uint16_t(g.rows);
    h.rowNumPerPack = uint16_t(rpp);
    h.dataHeight = uint32_t(g.rows);
    m_plan.payloadBytes = n * std::size_t(b);
    m_plan.rowsPerPacket = rpp;
    m_plan.slice = std::size_t(rpp) * std::size_t(g.beams * b);
    // Rows are divided by rows per packet and rounded up, so the last packet may carry fewer rows.
    m_plan.packets = (g.rows + rpp - 1) / rpp;
    h.packNumPerFrame = uint16_t(m_plan.packets);
}

void SceneGenerator::renderFan()
{
    // Takes the high byte of each 16-bit sample; pixels outside the fan become 0.
    for (std::size_t i = 0; i < m_fanLut.size(); ++i)
        m_fanPixels[i] = m_fanLut[i] < 0 ? 0 : uint8_t(m_work[std::size_t(m_fanLut[i])] >> 8);
}

namespace {

// Size of a head-formed fan: apex in row 0, radius = height; the width holds
// the chord of the opening angle (at most a half circle).
void fanSize(const HeadSettings& s, float& opening, int& width, int& height)
{
    // Capped at a half circle because the apex sits on row 0 and the fan only extends downward.
    opening = std::min(s.openingAngle(), 180.0f);
    height = s.fanHeight;
    // The height shrinks one row at a time until width × height fits kMaxDevicePixels. The width
    // is the chord 2·h·sin(opening/2); for example, h = 400 at 120 degrees gives 693.
    for (;;) {
        width = opening >= 180.0f ? 2 * height
                                  : std::max(1, int(std::ceil(2.0 * height * std::sin(opening * kDeg / 2.0))));
        if (std::size_t(width) * std::size_t(height) <= std::size_t(SceneGenerator::kMaxDevicePixels))
            return;
        --height;
    }
}

} // namespace

void SceneGenerator::buildFanRaw(const HeadSettings& s)
{
    FanGeometry f;
    f.beam = m_geometry;
    fanSize(s, f.opening, f.width, f.height);
    if (!(f == m_fan))
        prepareFan(f);
    renderFan();
    const int b = s.sampleBits == 16 ? 2 : 1;
    const std::size_t n = m_fanPixels.size();
    m_payload.resize(n * std::size_t(b));
    if (b == 1) {
        std::memcpy(m_payload.data(), m_fanPixels.data(), n);
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            // Multiplying by 257 spreads 0..255 over the full 16-bit range, so 255 becomes 65535.
            const uint16_t v = uint16_t(m_fanPixels[i] * 257);
            std::memcpy(m_payload.data() + 2 * i, &v, 2);
        }
    }
    const int rpp = int(kSlice / std::size_t(f.width * b));
    VoDovuzidEVE::packageInfo& h = m_plan.header;
    h.packType = VoDovuzidEVE::PacketType::SectorRaw;
    h.dataWidth = b == 2 ? 1 : 0;
    h.numPerRow = uint16_t(f.width);
    h.numPerCol = uint16_t(f.height);
    h.rowNumPerPack = uint16_t(rpp);
    h.dataHeight = uint32_t(f.height);
    // In fan modes, horAngleReso carries the fan's opening angle rather than a per-beam value.
    h.horAngleReso = f.opening;
    m_plan.payload = m_payload.data();
    m_plan.payloadBytes = m_payload.size();
    m_plan.rowsPerPacket = rpp;
    m_plan.slice = std::size_t(rpp) * std::size_t(f.width * b);
    m_plan.packets = (f.height + rpp - 1) / rpp;
    h.packNumPerFrame = uint16_t(m_plan.packets);
}

void SceneGenerator::buildCompressed(const HeadSettings& s, bool png)
{
    FanGeometry f;
    f.beam = m_geometry;
    fanSize(s, f.opening, f.width, f.height);
    if (!(f == m_fan))
        prepareFan(f);
    renderFan();
    // The QImage wraps m_fanPixels without copying, so the buffer must stay unchanged until the
    // write below finishes.
    const QImage img(m_fanPixels.data(), f.width, f.height, f.width, QImage::Format_Grayscale8);
    m_encoded.clear();
    QBuffer buf(&m_encoded);
    buf.open(QIODevice::WriteOnly);
    QImageWriter writer(&buf, png ? "png" : "jpg");
    // Only JPEG takes a quality setting; PNG is lossless.
    if (!png)
        writer.setQuality(85);
    writer.write(img);
    const std::size_t imageBytes = std::size_t(m_encoded.size());

    // Avoidance-target block after the image: u8 unused, u16 count, then
    // per target f32 x, f32 y, u8 strength.
    const std::size_t blockBytes = 3 + 9 * m_targets.size();
    // Zero-filled, so the unused first byte of the block stays 0.
    m_payload.assign(imageBytes + blockBytes, 0);
    std::memcpy(m_payload.data(), m_encoded.constData(), imageBytes);
    uint8_t* p = m_payload.data() + imageBytes;
    // The count is written unaligned at block offset 1, in host order.
    const auto count = uint16_t(m_targets.size());
    std::memcpy(p + 1, &count, 2);
    p += 3;
    for (const SceneTarget& t : m_targets) {
        putF32(p, t.x);
        putF32(p + 4, t.y);
        p[8] = t.strength;
        p += 9;
    }

    VoDovuzidEVE::packageInfo& h = m_plan.header;
    h.packType = png ? VoDovuzidEVE::PacketType::SectorPng : VoDovuzidEVE::PacketType::SectorJpeg;
    h.dataWidth = 0;
    h.numPerRow = uint16_t(kSlice);
    h.numPerCol = uint16_t(f.height);
    h.rowNumPerPack = 1;
    // dataHeight carries only the encoded image size, not the target block that follows in the
    // same payload.
    h.dataHeight = uint32_t(imageBytes);
    h.horAngleReso = f.opening;
    m_plan.payload = m_payload.data();
    m_plan.payloadBytes = m_payload.size();
    m_plan.rowsPerPacket = 1;
    m_plan.slice = kSlice;
    // Packets of kSlice bytes each, the last one possibly partial.
    m_plan.packets = int((m_payload.size() + kSlice - 1) / kSlice);
    h.packNumPerFrame = uint16_t(m_plan.packets);
}

void SceneGenerator::buildDemodulation(const HeadSettings& s, double t)
{
    const int M = s.channels;
    // Each sample is an int16 I/Q pair (4 bytes), so rows per packet is kSlice / (4 · channels).
    const int rpp = int(kSlice / std::size_t(M * 4));
    const int packets = (s.demodRows + rpp - 1) / rpp;
    // For example, 512 rows at 15 rows per packet give 35 packets and 525 rows.
    const int G = packets * rpp; // whole packets, so every row carries data
    m_payload.resize(std::size_t(G) * std::size_t(M) * 4);

    // Three echoes arriving as plane waves from different bearings, on a
    // carrier along the rows; half-wavelength channel spacing.
    struct Echo { double row, amp, sinBearing; };
    // Each echo gives the row it centres on, its amplitude and the sine of its bearing. Two of
    // them drift with t.
    const Echo echoes[] = {
        {G * (0.30 + 0.05 * std::sin(0.5 * t)), 200.0, std::sin(20.0 * kDeg * std::sin(0.2 * t))},
        {G * 0.55, 140.0, std::sin(-25.0 * kDeg)},
        {G * (0.75 + 0.04 * std::cos(0.3 * t)), 90.0, std::sin(40.0 * kDeg)},
    };
    std::normal_distribution<float> noise(0.0f, 4.0f);
    uint8_t* out = m_payload.data();
    for (int r = 0; r < G; ++r) {
        for (int c = 0; c < M; ++c) {
            double re = noise(m_rng), im = noise(m_rng);
            for (const Echo& e : echoes) {
                // Each echo has a Gaussian envelope about 6 rows wide, and rows more than 4 widths
                // away are skipped.
                const double d = (r - e.row) / 6.0;
                if (std::abs(d) > 4.0)
                    continue;
                const double a = e.amp * std::exp(-d * d);
                // The carrier advances 0.8 rad per row. Across channels the step is
                // π·sin(bearing), the phase of a plane wave with half-wavelength spacing.
                const double phase = 0.8 * r + kPi * e.sinBearing * c;
                re += a * std::cos(phase);
                im += a * std::sin(phase);
            }
            const auto i16 = int16_t(std::clamp(re, -32768.0, 32767.0));
            const auto q16 = int16_t(std::clamp(im, -32768.0, 32767.0));
            std::memcpy(out, &i16, 2);
            std::memcpy(out + 2, &q16, 2);
            out += 4;
        }
    }
    VoDovuzidEVE::packageInfo& h = m_plan.header;
    h.packType = VoDovuzidEVE::PacketType::Demodulation;
    h.dataWidth = 17;
    h.numPerRow = uint16_t(M);
    h.numPerCol = uint16_t(G);
    h.rowNumPerPack = uint16_t(rpp);
    h.dataHeight = uint32_t(G);
    h.horAngleReso = std::min(s.openingAngle(), 180.0f);
    m_plan.payload = m_payload.data();
    m_plan.payloadBytes = m_payload.size();
    m_plan.rowsPerPacket = rpp;
    m_plan.slice = std::size_t(rpp) * std::size_t(M) * 4;
    m_plan.packets = packets;
    h.packNumPerFrame = uint16_t(packets);
}

void SceneGenerator::buildDoa(const HeadSettings& s, double t)
{
    const int n = s.doaBins;
    // Four float arrays of n values each (16 bytes per bin): frequencies, their strengths, angles,
    // then their strengths.
    m_payload.resize(std::size_t(n) * 16);
    float* out = reinterpret_cast<float*>(m_payload.data());
    float* freq = out;
    float* freqStrength = out + n;
    float* angle = out + 2 * n;
    float* angleStrength = out + 3 * n;

    const double f0 = s.doaFrequency;
    const double peakFreq = f0 * (1.0 + 0.01 * std::sin(0.3 * t));
    const double peakAngle = 50.0 * std::sin(2 * kPi * t / 20.0);
    std::uniform_real_distribution<float> u(0.5f, 1.5f);
    double sumF = 0, sumA = 0, maxF = 0, maxA = 0;
    for (int i = 0; i < n; ++i) {
        const double x = double(i) / double(n - 1);
        // The frequency axis runs from 0.5 to 1.5 times f0 and the angle axis from -90 to 90
        // degrees.
        freq[i] = float(f0 * (0.5 + x));
        angle[i] = float(-90.0 + 180.0 * x);
        const double df = (freq[i] - peakFreq) / (0.01 * f0);
        const double da = (angle[i] - peakAngle) / 4.0;
        freqStrength[i] = float(20000.0 * u(m_rng) + 230000.0 * std::exp(-df * df));
        angleStrength[i] = float(25000.0 * u(m_rng) + 210000.0 * std::exp(-da * da));
        sumF += freqStrength[i];
        sumA += angleStrength[i];
        maxF = std::max(maxF, double(freqStrength[i]));
        maxA = std::max(maxA, double(angleStrength[i]));
    }
    VoDovuzidEVE::packageInfo& h = m_plan.header;
    h.packType = VoDovuzidEVE::PacketType::Doa;
    h.dataWidth = 2;
    h.numPerRow = uint16_t(n);
    h.numPerCol = 4;
    h.rowNumPerPack = 4;
    h.dataHeight = 4;
    h.doaFreq = float(peakFreq);
    // These are peak-to-mean ratios; for example, a peak of 250000 over a mean of 25000 gives 10.
    h.doaFregValue = float(maxF / (sumF / n));
    h.doa = float(peakAngle);
    h.doaValue = float(maxA / (sumA / n));
    m_plan.payload = m_payload.data();
    m_plan.payloadBytes = m_payload.size();
    m_plan.rowsPerPacket = 4;
    // The whole spectrum goes in one packet, whose slice is the entire payload.
    m_plan.slice = m_payload.size();
    m_plan.packets = 1;
    h.packNumPerFrame = 1;
}
