#pragma once

// What the 3-D device was asked, one line per call, for tests on either side of the screen
// libraries (the driver's tests and the game's effect bench).

#include <cstdint>
#include <string>
#include <vector>

#include "host/device3d/device3d.h"
#include "host/device3d/device3d_observer.h"

namespace qrvtest {

// One line per device call, installed for the recorder's lifetime: "begin", "end",
// "<state>=<value>", "viewport l,t,r,b ok|refused", "draw <type> <vertices> <indices> -> <result>"
// (indices -1 for an unindexed draw).
class Device3DRecorder : public host::Device3DObserver {
 public:
  Device3DRecorder() : previous_(host::SetDevice3DObserver(this)) {}
  ~Device3DRecorder() override { host::SetDevice3DObserver(previous_); }
  Device3DRecorder(const Device3DRecorder&) = delete;
  Device3DRecorder& operator=(const Device3DRecorder&) = delete;

  void OnBeginScene() override { log.push_back("begin"); }
  void OnEndScene() override { log.push_back("end"); }
  void OnRenderState(std::uint32_t state, std::uint32_t value) override {
    log.push_back(std::to_string(state) + "=" + std::to_string(value));
  }
  void OnViewport(const host::DeviceRect& r, bool accepted) override {
    log.push_back("viewport " + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                  std::to_string(r.right) + "," + std::to_string(r.bottom) +
                  (accepted ? " ok" : " refused"));
  }
  void OnDraw(host::PrimitiveType type, std::int32_t vertices, std::int32_t indices,
              host::DeviceResult result) override {
    log.push_back("draw " + std::to_string(static_cast<int>(type)) + " " +
                  std::to_string(vertices) + " " + std::to_string(indices) + " -> " +
                  std::to_string(result));
  }

  std::vector<std::string> log;

 private:
  host::Device3DObserver* previous_;
};

}  // namespace qrvtest
