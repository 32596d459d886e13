#include "platform/base/gb18030_text.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace marrowby::platform {
namespace {

class IconvHandle {
 public:
  IconvHandle(const char* to, const char* from) : handle_(::iconv_open(to, from)) {}
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;
  ~IconvHandle() {
    if (ok()) ::iconv_close(handle_);
  }
  bool ok() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return handle_; }

 private:
  iconv_t handle_;
};

}  // namespace

Result<std::string> Gb18030ToUtf8(std::string_view bytes) {
  const IconvHandle converter("UTF-8", "GB18030");
  if (!converter.ok()) {
    return Failure{std::string("the system cannot convert GB18030: ") + std::strerror(errno)};
  }
  std::string out;
  // Four UTF-8 bytes at most for each GB18030 byte; every buffer is grown
  // before a call, so E2BIG never ends the loop.
  out.resize(bytes.size() * 4 + 4);
  char* in = const_cast<char*>(bytes.data());  // iconv's signature; it only reads
  std::size_t inLeft = bytes.size();
  char* to = out.data();
  std::size_t toLeft = out.size();
  if (::iconv(converter.get(), &in, &inLeft, &to, &toLeft) == std::size_t(-1)) {
    const std::size_t at = bytes.size() - inLeft;
    return Failure{(errno == EINVAL ? "the text ends inside a character at byte "
                                    : "not GB18030 at byte ") +
                   std::to_string(at + 1)};
  }
  out.resize(out.size() - toLeft);
  return out;
}

}  // namespace marrowby::platform
