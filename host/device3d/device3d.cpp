/*
 * Holds the process-wide factory and observer hooks of the 3-D device; creation asks the installed
 * factory first and builds the CPU device only when none is set.
 */
#include "host/device3d/device3d.h"

#include <atomic>
#include <utility>

#include "host/device3d/device3d_observer.h"
#include "host/device3d/soft_device3d.h"

namespace host {

namespace {

// Built on first use, so static initializers elsewhere can call it before this file's globals
// exist.
Device3DFactory& Factory() {
  static Device3DFactory factory;
  return factory;
}

std::atomic<Device3DObserver*> observer{nullptr};

}  // namespace

std::unique_ptr<Device3D> CreateDevice3D() {
  if (Factory()) {
    return Factory()();
  }
  return std::make_unique<SoftDevice3D>();
}

Device3DFactory SetDevice3DFactoryForTests(Device3DFactory factory) {
  return std::exchange(Factory(), std::move(factory));
}

Device3DObserver* SetDevice3DObserver(Device3DObserver* next) { return observer.exchange(next); }

namespace device3d_detail {
Device3DObserver* CurrentObserver() { return observer.load(); }
}  // namespace device3d_detail

}  // namespace host
