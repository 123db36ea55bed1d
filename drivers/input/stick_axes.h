#pragma once

#include <cstdint>

namespace tactis {

// The multimedia path's scaling of a raw position between the joystick's minimum and maximum
// to -1000..1000, with a dead zone of a quarter of the travel on each side of the centre.
// An axis whose maximum is not above its minimum reads 0.
std::int32_t ScaleAxis(std::int32_t position, std::int32_t minimum, std::int32_t maximum);

// The axis properties the DirectInput path sets on the joystick's x and y axes: range
// -kStickRange..kStickRange, dead zone and saturation in hundredths of a percent of the travel.
inline constexpr std::int32_t kStickRange = 1000;
inline constexpr std::int32_t kStickDeadZone = 5000;
inline constexpr std::int32_t kStickSaturation = 9500;

// An SDL axis value (-32768..32767) with those properties applied.
std::int32_t ScaleStickAxis(std::int16_t value);

}  // namespace tactis
