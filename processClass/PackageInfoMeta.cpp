/*
 * Registers the packet header type under its full and short names, for queued signals.
 */
#include "PackageInfoMeta.h"

void registerPackageInfoMetaType()
{
    qRegisterMetaType<VoDovuzidEVE::packageInfo>("VoDovuzidEVE::packageInfo");
    // The alias lets signals that name the type without its namespace find it too.
    qRegisterMetaType<VoDovuzidEVE::packageInfo>("packageInfo");
}
