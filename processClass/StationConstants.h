#pragma once

#include <QRgb>
#include <QtGlobal>

// Values the workers and the interface share, one home each (QML has its own
// copy of the colour in Style.qml).
namespace StationConstants {
// Behind and around the fan, in every output ("#001d41").
inline constexpr QRgb kBackground = 0xff001d41;
// Share of the display area left free around the picture, on each side.
inline constexpr double kDisplayMargin = 0.08;
// The data receiver binds the first free UDP port from this one upward.
inline constexpr quint16 kFirstDataPort = 5008;
} // namespace StationConstants
