// Screenshots of the current frame: the image alone, or with the fan mask and
// the scale drawn for the picture's own size. Both run on the UI thread.
#include "Processing.h"

#include "InformationCenter.h"
#include "ScreenShot.h"

using VoDovuzidEVE::packageInfo;

namespace {
const QColor kBackground(0x00, 0x1d, 0x41);
} // namespace

void Processing::slotsScreenShotOnlySonar()
{
    const QString path = ScreenShot::timestampedPath();
    QImage shot;
    {
        std::lock_guard<std::recursive_mutex> lock(m_frameLock);
        // Demodulation images are saved as formed; the others as displayed.
        shot = m_curHeader.packType == 1 ? m_curImage : m_curImage.mirrored(m_mirrorHor, !m_mirrorVec);
    }
    m_info->postTipsCMD(ScreenShot::tipText(path, ScreenShot::save(shot, path)));
}

void Processing::slotsScreenShotGrid()
{
    const QString path = ScreenShot::timestampedPath();
    QImage shot;
    {
        std::lock_guard<std::recursive_mutex> lock(m_frameLock);
        const packageInfo header = m_curHeader;
        // The demodulation fan view (a colour image) is a fan like the others,
        // rendered apex down: turned over, it gets the same mask and scale.
        const bool demodFan = header.packType == 1 && m_curImage.format() != QImage::Format_Indexed8;
        shot = m_curImage.mirrored(m_mirrorHor, !m_mirrorVec);
        if (header.packType == 1 && !demodFan) {
            shot = shot.mirrored(m_mirrorHor, !m_mirrorVec);
            fDrawHorScale(shot, header, shot.width(), shot.height(), 1.0);
        } else {
            if (demodFan)
                shot = shot.mirrored(false, true);
            fCutSectorFromMask(shot, float(VoDovuzidEVE::openingAngle(header)), kBackground);
            fDrawSectorScale(shot, header, shot.width(), shot.height(), 1.0, kBackground);
        }
    }
    m_info->postTipsCMD(ScreenShot::tipText(path, ScreenShot::save(shot, path)));
}
