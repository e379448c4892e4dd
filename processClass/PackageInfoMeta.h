#pragma once

#include <QMetaType>

#include "packageInfo.h"

// Lets the packet header travel by value in queued signals.
Q_DECLARE_METATYPE(VoDovuzidEVE::packageInfo)

// Registers "VoDovuzidEVE::packageInfo" and the short alias "packageInfo".
void registerPackageInfoMetaType();
