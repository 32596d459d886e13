/*
 * Starts a child with CreateProcessW from a quoted command line. The child gets inheritable copies
 * of its three standard handles and nothing else, through an explicit handle list. Our pipe ends
 * become C runtime descriptors in input_ and output_, and the process HANDLE is kept in process_.
 * Wait blocks on that handle, reads the exit code and closes the handle. Release closes the pipes,
 * then terminates and waits for a child still held, and closes the handle even if the wait fails.
 */
#include "platform/base/child_process.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <utility>
#include <vector>

#include "platform/base/unique_fd.h"
#include "platform/base/wide_path.h"
#include "platform/base/win32_error.h"

namespace marrowby::platform {
namespace {

// process_ stores a HANDLE's value as a number; this turns it back into a HANDLE.
HANDLE AsHandle(long long value) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(value)); }

// Closes the handle it still holds, if any; null and INVALID_HANDLE_VALUE both count as none.
// release() hands ownership away.
class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(other.release()) {}
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() { reset(); }
  HANDLE get() const { return handle_; }
  HANDLE* out() { return &handle_; }
  HANDLE release() { return std::exchange(handle_, nullptr); }
  void reset() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

// An inheritable copy of one of our handles, for the child alone; null when
// we have none (a program without a console).
OwnedHandle InheritableCopy(HANDLE handle) {
  OwnedHandle copy;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return copy;
  const HANDLE self = ::GetCurrentProcess();
  // On failure the copy is set back to null, so reset() closes nothing and the stream is left out
  // of the handle list.
  if (!::DuplicateHandle(self, handle, self, copy.out(), 0, TRUE, DUPLICATE_SAME_ACCESS)) {
    *copy.out() = nullptr;
  }
  return copy;
}

// Our end as a C runtime descriptor, which then owns the handle.
int Descriptor(OwnedHandle& end, int flags) {
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(end.get()), flags | _O_BINARY);
  // The descriptor owns the handle only on success; on failure end keeps the handle and closes it.
  if (fd >= 0) end.release();
  return fd;
}

class AttributeList {
 public:
  explicit AttributeList(std::vector<HANDLE>& inherited) {
    // The first call, with no list, only reports the size the list needs; its failure is expected.
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (!::InitializeProcThreadAttributeList(list_, 1, 0, &size)) {
      list_ = nullptr;
      return;
    }
    // With no handle to pass, the list carries no handle attribute and CreateProcessW inherits
    // nothing.
    if (!inherited.empty() &&
        !::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                     inherited.size() * sizeof(HANDLE), nullptr, nullptr)) {
      ::DeleteProcThreadAttributeList(list_);
      list_ = nullptr;
    }
  }
  ~AttributeList() {
    if (list_ != nullptr) ::DeleteProcThreadAttributeList(list_);
  }
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  std::vector<unsigned char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

Failure StartFailure(const std::string& program, DWORD code) {
  return Failure{"cannot start " + program + ": " + Win32Message(code)};
}

}  // namespace

Result<ChildProcess> ChildProcess::Start(const std::string& program,
                                         std::span<const std::string> arguments,
                                         ChildPipes pipes) {
  // Pipes made uninheritable; the child's ends are copied inheritable below.
  OwnedHandle inputRead, inputWrite, outputRead, outputWrite;
  if ((pipes.input && !::CreatePipe(inputRead.out(), inputWrite.out(), nullptr, 0)) ||
      (pipes.output && !::CreatePipe(outputRead.out(), outputWrite.out(), nullptr, 0))) {
    return Failure{"cannot make a pipe: " + Win32Message(::GetLastError())};
  }
  OwnedHandle childInput =
      InheritableCopy(pipes.input ? inputRead.get() : ::GetStdHandle(STD_INPUT_HANDLE));
  OwnedHandle childOutput =
      InheritableCopy(pipes.output ? outputWrite.get() : ::GetStdHandle(STD_OUTPUT_HANDLE));
  OwnedHandle childError = InheritableCopy(::GetStdHandle(STD_ERROR_HANDLE));
  // Our copies of the child's ends must be closed. Otherwise reads of output_ never see end of
  // file after the child exits, and closing input_ never gives the child end of file.
  inputRead.reset();
  outputWrite.reset();

  std::vector<HANDLE> inherited;
  for (const OwnedHandle* handle : {&childInput, &childOutput, &childError}) {
    if (handle->get() != nullptr) inherited.push_back(handle->get());
  }
  AttributeList attributes(inherited);
  // AttributeList leaves its failure in GetLastError.
  if (attributes.get() == nullptr) return StartFailure(program, ::GetLastError());

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = childInput.get();
  startup.StartupInfo.hStdOutput = childOutput.get();
  startup.StartupInfo.hStdError = childError.get();
  startup.lpAttributeList = attributes.get();

  // CreateProcessW may write into the command line: a buffer of our own.
  std::wstring commandLine = WideFromNarrow(WindowsCommandLine(arguments));
  const std::wstring application = WidePath(program);
  PROCESS_INFORMATION started{};
  // A null environment and a null directory give the child ours. Inheritance is on only when the
  // list names handles, and then only those handles pass.
  if (!::CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr,
                        inherited.empty() ? FALSE : TRUE,
                        EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr,
                        &startup.StartupInfo, &started)) {
    return StartFailure(program, ::GetLastError());
  }
  ::CloseHandle(started.hThread);

  ChildProcess child;
  // The HANDLE is kept, not the id: Wait and Kill need it, and ProcessId derives the id from it.
  child.process_ = static_cast<long long>(reinterpret_cast<intptr_t>(started.hProcess));
  if (pipes.input) child.input_ = Descriptor(inputWrite, _O_WRONLY);
  if (pipes.output) child.output_ = Descriptor(outputRead, _O_RDONLY);
  if ((pipes.input && child.input_ < 0) || (pipes.output && child.output_ < 0)) {
    return Failure{"cannot start " + program + ": out of descriptors"};  // child is killed
  }
  return child;
}

long long ChildProcess::ProcessId() const {
  return process_ == 0 ? 0 : static_cast<long long>(::GetProcessId(AsHandle(process_)));
}

void ChildProcess::CloseInput() {
  if (input_ >= 0) CloseDescriptor(input_);
  input_ = -1;
}

Result<int> ChildProcess::Wait() {
  if (process_ == 0) return Failure{"no child to wait for"};
  const HANDLE process = AsHandle(process_);
  DWORD status = 0;
  // Waits without a time limit; a child ended by Kill reports 1.
  if (::WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0 ||
      !::GetExitCodeProcess(process, &status)) {
    return Failure{"cannot wait for the child: " + Win32Message(::GetLastError())};
  }
  ::CloseHandle(process);
  // Cleared only after a successful wait, so Release can tell that a wait failed.
  process_ = 0;
  return static_cast<int>(status);
}

void ChildProcess::Kill() {
  if (process_ != 0) ::TerminateProcess(AsHandle(process_), 1);
}

void ChildProcess::Release() {
  CloseInput();
  if (output_ >= 0) CloseDescriptor(output_);
  output_ = -1;
  if (process_ != 0) {
    Kill();
    // On a failed wait the handle is still closed and cleared, so none is leaked.
    if (!Wait()) {
      ::CloseHandle(AsHandle(process_));
      process_ = 0;
    }
  }
}

}  // namespace marrowby::platform
