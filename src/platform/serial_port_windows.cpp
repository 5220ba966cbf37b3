// The Windows serial port: a COM device opened without sharing, set up through its DCB, with
// reads and writes timed by the driver's COMMTIMEOUTS.
#include "platform/serial_port.h"

#include <algorithm>

#include "platform/windows_api.h"

namespace platform {

namespace {

constexpr std::string_view devicePrefix = "\\\\.\\";
constexpr std::wstring_view wideDevicePrefix = L"\\\\.\\";

// A write that the peer takes nothing of for this long fails instead of hanging the caller.
constexpr DWORD writeStallMs = 5000;

// After the first byte of a read, a pause of this long on the line ends it. A byte takes 87 µs at
// 115200 baud, so a reply that the peer sends in one go stays in one read.
constexpr DWORD readQuietMs = 1;

HANDLE handleOf(void* handle) {
  return static_cast<HANDLE>(handle);
}

Error configure(HANDLE handle, int baud) {
  if (baud <= 0) {
    return Error("unsupported baud rate");
  }
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(handle, &dcb)) {
    return WindowsError("get port settings");
  }
  dcb.BaudRate = static_cast<DWORD>(baud);
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = TRUE;
  dcb.fParity = FALSE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fTXContinueOnXoff = TRUE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fAbortOnError = FALSE;
  // The lines are raised here rather than with EscapeCommFunction, which fails on a port without
  // modem lines (a pseudo-terminal behind Wine) where the settings themselves still apply.
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  if (!SetCommState(handle, &dcb)) {
    return WindowsError("set port settings");
  }
  return Error::Success();
}

// A named object per device, held from open to close. Windows' own serial drivers refuse a second
// opener, but Wine checks sharing only on files and folders, so two opens of one COM port would
// both succeed there. False when another holder has the device; a claim that cannot be made at
// all (a name too long) leaves *claim null and the open without sharing alone to guard it.
bool claimPort(const std::wstring& device, HANDLE* claim) {
  std::wstring key =
      device.starts_with(wideDevicePrefix) ? device.substr(wideDevicePrefix.size()) : device;
  // Names are compared without case, as the system compares device names; a backslash may not
  // appear in an object's own name.
  CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
  std::replace(key.begin(), key.end(), L'\\', L'/');
  std::wstring name = L"Local\\plc-companion-serial-" + key;
  *claim = CreateMutexW(nullptr, FALSE, name.c_str());
  if (*claim != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(*claim);
    *claim = nullptr;
    return false;
  }
  return true;
}

} // namespace

std::string WindowsDevicePath(std::string_view name) {
  if (name.starts_with(devicePrefix) || name.find_first_of("\\/:") != std::string_view::npos) {
    return std::string(name);
  }
  return std::string(devicePrefix) + std::string(name);
}

Result<std::unique_ptr<SerialPort>> SerialPort::Open(const std::string& path, int baud) {
  std::wstring device = WideFromUtf8(WindowsDevicePath(path));
  HANDLE claim = nullptr;
  if (!claimPort(device, &claim)) {
    return Error("open " + path + ": port is busy");
  }
  // No sharing is the exclusive open: a second opener, in this process or another, is refused.
  HANDLE handle = CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD err = GetLastError();
    if (claim != nullptr) {
      CloseHandle(claim);
    }
    if (err == ERROR_ACCESS_DENIED || err == ERROR_SHARING_VIOLATION) {
      return Error("open " + path + ": port is busy");
    }
    return WindowsError("open " + path, err);
  }
  std::unique_ptr<SerialPort> port(new SerialPort(handle, claim));
  DCB probe{};
  probe.DCBlength = sizeof probe;
  if (GetFileType(handle) != FILE_TYPE_CHAR || !GetCommState(handle, &probe)) {
    return Error("open " + path + ": not a serial port");
  }
  if (Error err = configure(handle, baud)) {
    return err;
  }
  if (Error err = port->applyTimeouts()) {
    return err;
  }
  PurgeComm(handle, PURGE_RXCLEAR | PURGE_RXABORT);
  return port;
}

SerialPort::~SerialPort() {
  Close();
}

void SerialPort::Close() {
  if (handle_ == nullptr) {
    return;
  }
  CloseHandle(handleOf(handle_));
  handle_ = nullptr;
  // The claim goes with the last handle on its name, so the next opener can take it.
  if (claim_ != nullptr) {
    CloseHandle(handleOf(claim_));
    claim_ = nullptr;
  }
}

Error SerialPort::applyTimeouts() {
  if (appliedTimeout_ == readTimeout_) {
    return Error::Success();
  }
  COMMTIMEOUTS timeouts{};
  if (readTimeout_.count() <= 0) {
    // Only what has arrived already, at once.
    timeouts.ReadIntervalTimeout = MAXDWORD;
  } else {
    // Wait up to the constant for the first byte, then return once the line has been quiet for
    // the interval, as the POSIX read returns with what has arrived. The documented form for
    // "return with the first byte" (interval and multiplier MAXDWORD) is not used: Wine reads it
    // as no interval at all and waits for a full buffer or the whole time-out.
    timeouts.ReadIntervalTimeout = readQuietMs;
    timeouts.ReadTotalTimeoutConstant =
        static_cast<DWORD>(std::min<long long>(readTimeout_.count(), MAXDWORD - 1));
  }
  timeouts.WriteTotalTimeoutConstant = writeStallMs;
  if (!SetCommTimeouts(handleOf(handle_), &timeouts)) {
    return WindowsError("set port time-outs");
  }
  appliedTimeout_ = readTimeout_;
  return Error::Success();
}

Result<std::size_t> SerialPort::Read(char* buffer, std::size_t size) {
  if (handle_ == nullptr) {
    return Error("read: port is closed");
  }
  if (size == 0) {
    return std::size_t{0};
  }
  if (Error err = applyTimeouts()) {
    return err;
  }
  DWORD got = 0;
  DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD));
  // A time-out is a success with no bytes, just as the POSIX side reports it.
  if (!ReadFile(handleOf(handle_), buffer, want, &got, nullptr)) {
    return WindowsError("read");
  }
  return static_cast<std::size_t>(got);
}

Error SerialPort::Write(std::string_view data) {
  if (handle_ == nullptr) {
    return Error("write: port is closed");
  }
  if (Error err = applyTimeouts()) {
    return err;
  }
  while (!data.empty()) {
    DWORD wrote = 0;
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(data.size(), MAXDWORD));
    if (!WriteFile(handleOf(handle_), data.data(), want, &wrote, nullptr)) {
      return WindowsError("write");
    }
    // The write time-out ends a call that the peer took only part of, or nothing: go on while
    // bytes move.
    if (wrote == 0) {
      return Error("write: port takes no data");
    }
    data.remove_prefix(wrote);
  }
  return Error::Success();
}

} // namespace platform
