// A DLL that only leaves a mark: loaded, it writes a file named as itself with ".loaded" added,
// beside itself. The planted-DLL tests copy it under the names a program could be made to load
// from its own folder, and a mark means one was.
#include <windows.h>

#include <string>

BOOL WINAPI DllMain(HINSTANCE Module, DWORD Reason, LPVOID) {
  if (Reason == DLL_PROCESS_ATTACH) {
    std::wstring Path(32768, L'\0');
    const DWORD Length = GetModuleFileNameW(Module, Path.data(), DWORD(Path.size()));
    if (Length > 0 && Length < Path.size()) {
      Path.resize(Length);
      HANDLE Mark = CreateFileW((Path + L".loaded").c_str(), GENERIC_WRITE, 0, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (Mark != INVALID_HANDLE_VALUE)
        CloseHandle(Mark);
    }
  }
  return TRUE;
}
