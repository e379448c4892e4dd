/*
 * Turns the raw settings into the values the headers and packet plan use: row count, metres per
 * row, angle field, fan opening and ping period.
 */
#include "HeadSettings.h"

#include <algorithm>
#include <cmath>

int HeadSettings::beamRows() const
{
    if (distReso <= 0.0f)
        return rows;
    // For example, 50 m at 0.1 m resolution gives 500 rows. The count is held within 16..8000
    // whatever resolution was set.
    return std::clamp(int(std::lround(maxDist / distReso)), 16, 8000);
}

float HeadSettings::rowResolution() const
{
    return maxDist / float(beamRows());
}

float HeadSettings::headerAngle() const
{
    return angleReso > 0.0f ? angleReso : opening;
}

float HeadSettings::openingAngle() const
{
    const float a = headerAngle();
    // Values below 3 are taken as per-beam spacing, so 0.5 × 256 beams gives 128 degrees. Larger
    // values are the whole fan.
    return std::min(360.0f, a < 3.0f ? a * float(beams) : a);
}

float HeadSettings::effectiveCycle() const
{
    const float travel = 2.0f * maxDist / std::max(soundSpeed, 100.0f);
    if (workCycle < 0.0001f)
        return std::max(0.02f, travel * 1.1f);
    return std::max(workCycle, travel);
}
