// The joysticks of the Linux joystick driver (joydev): /dev/input/js0 .. js15, each opened
// read-only and asked for its axes; those that answer are active.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The ids 0..slots-1 whose device (pattern with the id for "%d") answers. Never blocks, never
// writes to a device.
std::vector<int32_t> ActiveJoystickIds(const std::string& pattern = "/dev/input/js%d",
                                       int32_t slots = 16);
