#pragma once

#include <cstdint>

#include "host/device3d/device3d.h"
#include "host/export.h"

// What the device was asked, for tests that check a 3-D path by its calls as well as by pixels.

namespace host {

class QRV_HOST_API Device3DObserver {
 public:
  virtual ~Device3DObserver() = default;
  virtual void OnBeginScene() {}
  virtual void OnEndScene() {}
  virtual void OnRenderState(std::uint32_t /*state*/, std::uint32_t /*value*/) {}
  virtual void OnViewport(const DeviceRect& /*rect*/, bool /*accepted*/) {}
  // indexCount is -1 for DrawPrimitive.
  virtual void OnDraw(PrimitiveType /*type*/, std::int32_t /*vertexCount*/,
                      std::int32_t /*indexCount*/, DeviceResult /*result*/) {}
};

// Installs the observer every CPU device reports to (null removes it); returns the previous one.
// The caller keeps it alive while installed. Calls come on the drawing thread.
QRV_HOST_API Device3DObserver* SetDevice3DObserver(Device3DObserver* observer);

}  // namespace host
