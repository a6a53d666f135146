/*
 * Finds the joysticks that answer, by opening the device path of each id in turn and asking the
 * driver for its axis count.
 */
#include "platform/Joysticks.h"

#include <fcntl.h>
#include <linux/joystick.h>
#include <sys/ioctl.h>
#include <unistd.h>

std::vector<int32_t> ActiveJoystickIds(const std::string& pattern, int32_t slots) {
  std::vector<int32_t> ids;
  const size_t at = pattern.find("%d");
  if (at == std::string::npos) return ids;
  for (int32_t id = 0; id < slots; ++id) {
    const std::string path =
        pattern.substr(0, at) + std::to_string(id) + pattern.substr(at + 2);
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    unsigned char axes = 0;
    // The ioctl's success decides, not the count: zero axes still count.
    if (ioctl(fd, JSIOCGAXES, &axes) == 0) ids.push_back(id);
    close(fd);
  }
  return ids;
}
