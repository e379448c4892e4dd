// Frame mixing: each frame shown as the mean of the last frames of its type.
#include "FrameMixer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "FrameFormer.h"
#include "OrvLog.h"

namespace {

// Bytes per mix buffer for each packet type. Beam data gets a square the sector's width on a side
// (968 × 968 = 937024 bytes). Any other type gets 0, which makes prepare() return early and
// f_addMixBuffer() add nothing.
std::size_t mixBufferSize(int packType)
{
    switch (packType) {
    case VoDovuzidEVE::PacketType::BeamData: return std::size_t(FrameFormer::kSectorWidth) * FrameFormer::kSectorWidth;
    case VoDovuzidEVE::PacketType::SectorRaw: return FrameFormer::kDecodedImageSize;
    case VoDovuzidEVE::PacketType::Demodulation:
    case VoDovuzidEVE::PacketType::SectorPng:
    case VoDovuzidEVE::PacketType::SectorJpeg:
    case VoDovuzidEVE::PacketType::Doa: return VoDovuzidEVE::kFrameBufferSize;
    default: return 0;
    }
}

// Integer mean, truncated, of equal-length buffers into out. The counts the
// interface offers get loops with a fixed divisor and the buffers in locals,
// which the compiler vectorises; this runs over every pixel of every frame.
void meanOf(uint8_t* out, const std::vector<const uint8_t*>& in, std::size_t length)
{
    // Sums are taken in unsigned so they cannot wrap at 255. For example, 200 and 101 give 301 / 2
    // = 150.
    if (in.size() == 2) {
        const uint8_t* a = in[0];
        const uint8_t* b = in[1];
        for (std::size_t i = 0; i < length; ++i)
            out[i] = uint8_t((unsigned(a[i]) + b[i]) / 2);
        return;
    }
    if (in.size() == 3) {
        const uint8_t* a = in[0];
        const uint8_t* b = in[1];
        const uint8_t* c = in[2];
        for (std::size_t i = 0; i < length; ++i)
            out[i] = uint8_t((unsigned(a[i]) + b[i] + c[i]) / 3);
        return;
    }
    // Any other count, including 1, uses a general loop whose unsigned sum holds up to in.size() ×
    // 255.
    for (std::size_t i = 0; i < length; ++i) {
        unsigned sum = 0;
        for (const uint8_t* b : in)
            sum += b[i];
        out[i] = uint8_t(sum / in.size());
    }
}

} // namespace

void FrameMixer::update(int packType, int count)
{
    // A new type empties the list and fills it with `count` fresh buffers, so the resize below
    // then finds the size already right.
    if (packType != m_mixType) {
        m_mixType = packType;
        ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("清空容器"));
        while (!m_mixList.empty()) {
            m_mixList.pop_front();
            ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("清空容器"));
        }
        f_addMixBuffer(count, packType);
        m_mixIndex = 0;
    }
    m_count = count;
    const std::size_t wanted = std::size_t(count);
    // The list is brought to exactly `count` buffers. Surplus ones are dropped from the front, and
    // the write position restarts at the first buffer.
    if (wanted > m_mixList.size()) {
        f_addMixBuffer(int(wanted - m_mixList.size()), packType);
    } else if (wanted < m_mixList.size()) {
        const std::size_t surplus = m_mixList.size() - wanted;
        ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("删除容器数据 ") + QString::number(surplus));
        for (std::size_t i = 0; i < surplus; ++i) {
            if (m_mixList.empty()) {
                ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("容器为空，操作删除容器中一个内存失败!!!"));
                break;
            }
            m_mixList.pop_front();
        }
        m_mixIndex = 0;
    }
}

void FrameMixer::prepare(int packType, int count, std::size_t length)
{
    const std::size_t size = mixBufferSize(packType);
    // Spares of another type's size would only hold memory.
    m_spare.erase(std::remove_if(m_spare.begin(), m_spare.end(),
                                 [size](const ZeroedBuffer<uint8_t>& b) { return b.capacity() != size; }),
                  m_spare.end());
    // A count of 1 or less never mixes, so it needs no spares.
    if (size == 0 || count <= 1)
        return;
    // Buffers the list already holds for this type count toward `count`. For example, a count of 4
    // with 2 kept leaves room for 2 spares.
    const std::size_t kept = packType == m_mixType ? m_mixList.size() : 0;
    const std::size_t wanted = std::size_t(count);
    while (kept + m_spare.size() < wanted) {
        m_spare.emplace_back(size);
        m_spare.back().prefault(length);
    }
}

void FrameMixer::f_addMixBuffer(int count, int packType)
{
    ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("增加容器数据 ") + QString::number(count));
    const std::size_t size = mixBufferSize(packType);
    for (int i = 0; i < count; ++i) {
        if (size == 0) {
            ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("开辟内存失败，未设置该类型的开辟内存规则 Processing::f_addMixBuffer"));
            continue;
        }
        // A spare is taken only if its size matches this type; otherwise a new zeroed buffer is
        // made.
        if (!m_spare.empty() && m_spare.front().capacity() == size) {
            m_mixList.push_back(std::move(m_spare.front()));
            m_spare.pop_front();
        } else {
            m_mixList.emplace_back(size);
        }
    }
}

bool FrameMixer::f_mixImgColor(uint8_t* pixels, std::size_t length)
{
    // With one frame to mix, the pixels are shown as they came.
    if (m_count == 1)
        return true;
    if (m_mixList.empty()) {
        ORV_LOG_REPEATED(lcImage, QtDebugMsg, QStringLiteral("除0 错误： FrameMixer::f_mixImgColor"));
        return false;
    }
    // The index can pass the end after update() shrinks the list, so it wraps to 0. The buffer
    // there holds the oldest frame and is overwritten.
    if (m_mixIndex >= m_mixList.size())
        m_mixIndex = 0;
    // A frame longer than the buffers is refused, and its pixels are left unchanged.
    if (length > m_mixList[m_mixIndex].capacity())
        return false;
    std::memcpy(m_mixList[m_mixIndex].data(), pixels, length);

    // The mean covers every buffer in the list. Until the list has filled, the still-zeroed
    // buffers count toward it as well: with three buffers, the first frame shows at a third of its
    // value.
    std::vector<const uint8_t*> buffers;
    buffers.reserve(m_mixList.size());
    for (const ZeroedBuffer<uint8_t>& b : m_mixList)
        buffers.push_back(b.data());
    meanOf(pixels, buffers, length);
    ++m_mixIndex;
    return true;
}
