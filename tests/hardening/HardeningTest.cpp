// Shows that the Windows build stops a program that overruns a buffer: run without arguments, it
// runs itself once for each overrun and expects each run to be stopped by the check the build
// compiles in, which ends the process on an illegal instruction, rather than return or crash.
//   HardeningTest stack    writes past an array on the stack (-fstack-protector-strong)
//   HardeningTest fortify  copies past an array whose size the compiler knows (_FORTIFY_SOURCE)
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The overrun's length comes from the command line, so the compiler cannot refuse it.
__attribute__((noinline)) int OverrunStack(std::size_t Length) {
  char Buffer[8];
  volatile char* Cell = Buffer;
  for (std::size_t I = 0; I < Length; ++I)
    Cell[I] = 'x';
  return Buffer[0];
}

// Not on the stack, so that only the copy's own check can stop it: past its end lie the other
// arrays, and without the check the copy returns.
char CopyBuffer[8];
char CopySource[64];

__attribute__((noinline)) int OverrunCopy(std::size_t Length) {
  std::memcpy(CopyBuffer, CopySource, Length);
  return CopyBuffer[0];
}

constexpr DWORD Returned = 0, StoppedByCheck = DWORD(STATUS_ILLEGAL_INSTRUCTION);

DWORD RunSelf(const wchar_t* Case) {
  std::wstring Self(MAX_PATH, L'\0');
  Self.resize(GetModuleFileNameW(nullptr, Self.data(), DWORD(Self.size())));
  std::wstring Command = L"\"" + Self + L"\" " + Case + L" 24";
  STARTUPINFOW Startup{};
  Startup.cb = sizeof Startup;
  PROCESS_INFORMATION Process{};
  if (!CreateProcessW(Self.c_str(), Command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &Startup, &Process))
    return DWORD(-1);
  WaitForSingleObject(Process.hProcess, INFINITE);
  DWORD Code = DWORD(-1);
  GetExitCodeProcess(Process.hProcess, &Code);
  CloseHandle(Process.hThread);
  CloseHandle(Process.hProcess);
  return Code;
}

} // namespace

int main(int Count, char** Arguments) {
  if (Count == 3) {
    // No error box for the crash the case expects.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    const auto Length = std::size_t(std::strtoul(Arguments[2], nullptr, 10));
    const int Value = std::strcmp(Arguments[1], "stack") == 0 ? OverrunStack(Length)
                                                               : OverrunCopy(Length);
    std::printf("the overrun returned %d\n", Value);
    return int(Returned);
  }
  int Failed = 0;
  for (const wchar_t* Case : {L"stack", L"fortify"}) {
    const DWORD Code = RunSelf(Case);
    const bool Stopped = Code == StoppedByCheck;
    std::printf("%s: %ls overrun ended with 0x%08lx%s\n", Stopped ? "PASS" : "FAIL", Case, Code,
                Stopped ? ", stopped by the check" : ", not 0xc000001d (stopped by the check)");
    Failed += !Stopped;
  }
  std::printf("%d passed, %d failed\n", 2 - Failed, Failed);
  return Failed ? 1 : 0;
}
