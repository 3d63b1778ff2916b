// Shared by the benchmarks against Irrlicht: its device on the null driver,
// which needs no display, with its logging off.
#ifndef BENCH_IRRLICHT_NULL_H
#define BENCH_IRRLICHT_NULL_H

#include <irrlicht/irrlicht.h>

// Null when the device cannot be made.
inline irr::IrrlichtDevice* create_null_device() {
    irr::SIrrlichtCreationParameters params;
    params.DriverType = irr::video::EDT_NULL;
    params.LoggingLevel = irr::ELL_NONE;
    return irr::createDeviceEx(params);
}

#endif
