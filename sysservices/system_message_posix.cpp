/*
 * Formats an errno value as strerror's sentence followed by "(errno N)".
 */
#include "sysservices/system_message.h"

#include <cstring>

namespace marrowby {

std::string SystemMessage(unsigned long code) {
  return std::string(std::strerror(int(code))) + " (errno " + std::to_string(code) + ")";
}

}  // namespace marrowby
